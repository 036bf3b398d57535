"""scripts/check_includes.py on small trees made here, and on the real one.

Run by ctest as: python3 include_check_test.py SCRIPT ROOT
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT, ROOT = sys.argv[1], sys.argv[2]

RULES = """\
app: core wire
core: wire
wire:
"""


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return done.returncode, done.stderr


def tree(files, rules=RULES):
    """A temporary tree: src/layers.txt and `files` (path -> text)."""
    folder = tempfile.TemporaryDirectory()
    files = dict(files)
    files["src/layers.txt"] = rules
    for path, text in files.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return folder


GOOD = {
    "src/wire/Record.h": "#pragma once\n#include <string>\n",
    "src/core/Session.h": '#pragma once\n#include "wire/Record.h"\n',
    "src/core/Session.cpp": '#include "core/Session.h"\n#include "Session.h"\n',
    "app/main.cpp": '#include "Local.h"\n#include "core/Session.h"\n',
    "app/Local.h": "#pragma once\n",
}


class IncludeCheck(unittest.TestCase):
    def test_the_real_tree_keeps_to_its_layers(self):
        code, said = run(ROOT)
        self.assertEqual((code, said), (0, ""))

    def test_a_tree_that_keeps_to_its_rules_passes(self):
        with tree(GOOD) as root:
            self.assertEqual(run(root), (0, ""))

    def test_a_wrong_include_fails_naming_file_line_and_rule(self):
        cases = [
            # (file, text, the line expected in the message)
            ("src/wire/Record.h", '#pragma once\n\n#include "core/Session.h"\n',
             'src/wire/Record.h:3: "core/Session.h" is in core, which wire may not include'
             ' (rule of src/layers.txt: "wire: ")'),
            ("src/core/Session.cpp", '#include "core/Session.h"\n  #  include "Main.h"\n',
             'src/core/Session.cpp:2: "Main.h" is no file of src/ nor beside the file'),
            ("src/core/Other.cpp", '#include "../../app/Local.h"\n',
             'src/core/Other.cpp:1: "../../app/Local.h" is in app, which core may not include'
             ' (rule of src/layers.txt: "core: wire")'),
            ("src/extra/Loose.h", "#pragma once\n",
             "src/extra/Loose.h: its folder has no rule in src/layers.txt"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path), tree({**GOOD, path: text}) as root:
                code, said = run(root)
                self.assertEqual(code, 1)
                self.assertIn(expected, said.splitlines())

    def test_rules_that_point_up_or_name_no_folder_fail(self):
        cases = [
            ("app: core\ncore: wire app\nwire:\n",
             "core may include app, which is not below it"),
            ("app: core\ncore: wire\nwire:\nwire:\n", "wire is listed twice"),
            ("app: core gui\ncore: wire\nwire:\n", "app may include gui, which has no rule"),
        ]
        for rules, expected in cases:
            with self.subTest(rules=rules), tree(GOOD, rules) as root:
                code, said = run(root)
                self.assertEqual(code, 1)
                self.assertIn(expected, said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
