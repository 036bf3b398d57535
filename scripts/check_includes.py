#!/usr/bin/python3
"""Checks that every #include "..." of src/, app/ and tools/ goes where
src/layers.txt lets its folder go: its own folder or one listed after it.

Usage: check_includes.py [ROOT]   (ROOT defaults to the repository)

Exits 0 when every include keeps to the rules; otherwise prints one line per
wrong include (file:line: what it includes, and the rule it breaks) and
exits 1. The rules themselves are checked first: a folder may list only
folders written below it, so every arrow points down and no loop can form.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CHECKED = ("src", "app", "tools")
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def read_rules(path):
    """The folders in their order (top first) and what each may include."""
    order, allowed, problems = [], {}, []
    with open(path, encoding="utf-8") as rules:
        for number, line in enumerate(rules, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, colon, below = line.partition(":")
            folder = folder.strip()
            if not colon or not folder:
                problems.append(f"{path}:{number}: expected 'folder: folders it may include'")
                continue
            if folder in allowed:
                problems.append(f"{path}:{number}: {folder} is listed twice")
                continue
            order.append(folder)
            allowed[folder] = below.split()
    position = {folder: i for i, folder in enumerate(order)}
    for folder in order:
        for target in allowed[folder]:
            if target not in position:
                problems.append(f"{path}: {folder} may include {target}, which has no rule")
            elif position[target] <= position[folder]:
                problems.append(
                    f"{path}: {folder} may include {target}, which is not below it"
                    " (arrows point down: a folder names only folders listed after it)")
    return order, allowed, problems


def folder_of(relative, folders):
    """The longest listed folder that holds `relative` (a path from ROOT)."""
    best = None
    for folder in folders:
        base = folder if folder in ("app", "tools") else "src/" + folder
        if relative == base or relative.startswith(base + "/"):
            if best is None or len(base) > len(best[1]):
                best = (folder, base)
    return best[0] if best else None


def check(root):
    rules_path = os.path.join(root, "src", "layers.txt")
    order, allowed, problems = read_rules(rules_path)
    if problems:
        return problems
    for top in CHECKED:
        for directory, _, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                source = folder_of(relative, order)
                if source is None:
                    problems.append(f"{relative}: its folder has no rule in src/layers.txt")
                    continue
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        beside = os.path.join(directory, included)
                        if os.path.isfile(beside):
                            target_path = os.path.relpath(beside, root).replace(os.sep, "/")
                        elif os.path.isfile(os.path.join(root, "src", included)):
                            target_path = "src/" + included
                        else:
                            problems.append(f"{relative}:{number}: \"{included}\" is no file of "
                                            "src/ nor beside the file")
                            continue
                        target = folder_of(target_path, order)
                        if target == source or target in allowed[source]:
                            continue
                        problems.append(
                            f"{relative}:{number}: \"{included}\" is in {target or 'no folder'},"
                            f" which {source} may not include (rule of src/layers.txt:"
                            f" \"{source}: {' '.join(allowed[source])}\")")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) against the layers of src/layers.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
