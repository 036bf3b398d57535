#!/usr/bin/env python3
"""The Debian packages as an operator and a student meet them.

Builds both packages from the build folder, checks them with lintian and the
desktop validators, installs them into this machine with apt-get, runs the
installed server as its unit runs it (a user of its own, its state folder, its
configuration file as a credential), plays the installed headless client from
sign-in to the stage map against it, starts the installed program under a
private Xvfb to its first screen, then purges both and checks that nothing of
theirs is left.

usage: package_test.py BUILD_DIR SCREENSHOT_DIR
Exit 77 (skipped) when not run as root: installing packages needs it.
"""
import json
import os
import pathlib
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BUILD = pathlib.Path(sys.argv[1]).resolve()
SHOTS = pathlib.Path(sys.argv[2]).resolve()
SOURCE = pathlib.Path(__file__).resolve().parents[2]
PACKAGES = SOURCE / "build" / "packages"
SERVICE_UID = 61999  # in systemd's range for dynamic users, with no passwd entry
STATE = pathlib.Path("/var/lib/zaviro-server")
DEMO_PASSWORD = "package-test-demo"

failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def run(*args, check_rc=True, **kw):
    print("$ " + " ".join(str(a) for a in args), flush=True)
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)
    if check_rc and result.returncode != 0:
        print(result.stdout + result.stderr)
        raise SystemExit(f"command failed ({result.returncode}): {args[0]}")
    return result


def installed(package):
    r = run("dpkg-query", "-W", "-f=${Status}", package, check_rc=False)
    return "install ok installed" in r.stdout


def purge():
    present = [p for p in ("zaviro", "zaviro-server") if installed(p)]
    if present:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run("apt-get", "-o", "DPkg::Lock::Timeout=600", "purge", "-y", "-q", *present, env=env)


class Lines:
    """A process's output read by a thread of its own, so waiting for a line
    never blocks past its limit."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def until(self, pattern, limit_seconds):
        """The lines up to the first that matches; the real-time limit only
        stops a hang."""
        deadline = time.monotonic() + limit_seconds
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, seen
            try:
                line = self.queue.get(timeout=left)
            except queue.Empty:
                return None, seen
            if line is None:
                return None, seen
            seen.append(line)
            match = re.search(pattern, line)
            if match:
                return match, seen


class Driver:
    """The installed headless client over pipes, one command at a time."""

    def __init__(self, args):
        self.p = subprocess.Popen(["/usr/bin/zaviro-headless", *args], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = Lines(self.p.stdout)
        self.next_id = 0
        self.screen = None
        self.events = []

    def run(self, command):
        self.next_id += 1
        command = dict(command, id=self.next_id)
        self.p.stdin.write(json.dumps(command) + "\n")
        self.p.stdin.flush()
        match, lines = self.lines.until(r'"event":\s*"done".*"id":\s*%d\b' % self.next_id, 120)
        for line in lines:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            self.events.append(event)
            if event.get("event") == "screen":
                self.screen = event.get("name")
        if match is None:
            raise SystemExit("the headless client did not answer: " + "\n".join(lines[-20:]))

    def tap(self, element, then=1):
        self.run({"cmd": "tap", "element": element})
        self.run({"cmd": "advance", "seconds": then})

    def quit(self):
        try:
            self.p.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
            self.p.stdin.flush()
            self.p.wait(30)
        except Exception:
            self.p.kill()


def main():
    if os.geteuid() != 0:
        print("skipped: installing packages needs root")
        return 77

    # --- build and check the packages -------------------------------------------
    shutil.rmtree(PACKAGES, ignore_errors=True)
    run("cpack", "--config", BUILD / "CPackConfig.cmake", cwd=BUILD)
    debs = {p.name.split("_")[0]: p for p in PACKAGES.glob("*.deb")}
    check(set(debs) == {"zaviro", "zaviro-server"}, "both packages built: " + ", ".join(sorted(debs)))
    for name, deb in sorted(debs.items()):
        lint = run("lintian", "--tag-display-limit", "0", deb, check_rc=False)
        print(lint.stdout)
        errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
        check(not errors, f"lintian shows no error for {name}")

    # --- install ------------------------------------------------------------------
    purge()
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run("apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-q", "--no-install-recommends",
        debs["zaviro"], debs["zaviro-server"], env=env)
    files = []
    for package in ("zaviro", "zaviro-server"):
        listing = run("dpkg", "-L", package).stdout.split("\n")
        files += [f for f in listing if f and os.path.isfile(f)]
    check(len(files) > 0, f"the packages installed {len(files)} files")

    desktop = "/usr/share/applications/test.zaviro.Zaviro.desktop"
    check(run("desktop-file-validate", desktop, check_rc=False).returncode == 0,
          "desktop-file-validate accepts the installed entry")
    appstream = run("appstreamcli", "validate", "--no-net",
                    "/usr/share/metainfo/test.zaviro.Zaviro.metainfo.xml", check_rc=False)
    print(appstream.stdout + appstream.stderr)
    check(appstream.returncode == 0, "appstreamcli validate --no-net accepts the metainfo")
    verify = run("systemd-analyze", "verify", "--man=no", "/lib/systemd/system/zaviro-server.service",
                 check_rc=False)
    print(verify.stdout + verify.stderr)
    check(verify.returncode == 0, "systemd-analyze verify accepts the unit")
    check(os.path.exists("/usr/share/icons/hicolor/scalable/apps/test.zaviro.Zaviro.svg"), "the icon is installed")
    for page in ("zaviro", "zaviro-headless", "zaviro-devserver"):
        check(os.path.exists(f"/usr/share/man/man1/{page}.1.gz"), f"man page of {page}")
    version = run("/usr/bin/zaviro", "--version", check_rc=False)
    check(version.returncode == 0 and version.stdout.startswith("zaviro "), "zaviro --version: " + version.stdout.strip())
    check(oct(os.stat("/etc/zaviro/server.conf").st_mode & 0o777) == "0o600", "the server's configuration is for root only")
    bank = pathlib.Path("/usr/share/zaviro-server/bank")
    subjects = sorted(p.name for p in bank.iterdir()) if bank.is_dir() else []
    check(len(subjects) == 9 and all(any((bank / s).glob("*.jsonl")) for s in subjects),
          "the server package carries the bank: " + ", ".join(subjects))
    checked = run("/usr/bin/zaviro-devserver", "--check-content", bank, check_rc=False)
    check(checked.returncode == 0 and "passed" in checked.stdout,
          "the installed bank passes the check: " + (checked.stderr.strip() or "ok"))

    # --- the installed server as its unit runs it -----------------------------------
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        credentials = scratch / "credentials"
        credentials.mkdir()
        conf = pathlib.Path("/etc/zaviro/server.conf").read_text()
        conf = re.sub(r"(?m)^port = .*$", "port = 0", conf)
        conf = re.sub(r"(?m)^demo = .*$", "demo = true", conf)
        conf = re.sub(r"(?m)^video-pregeneration = .*$", "video-pregeneration = false", conf)
        conf += f"demo-password = {DEMO_PASSWORD}\nreduced-password-cost = true\n"
        (credentials / "server.conf").write_text(conf)
        os.chown(credentials / "server.conf", SERVICE_UID, SERVICE_UID)
        os.chmod(credentials / "server.conf", 0o400)
        os.chown(credentials, SERVICE_UID, SERVICE_UID)
        os.chmod(scratch, 0o755)
        STATE.mkdir(mode=0o700, exist_ok=True)
        os.chown(STATE, SERVICE_UID, SERVICE_UID)
        as_service = ["setpriv", f"--reuid={SERVICE_UID}", f"--regid={SERVICE_UID}", "--clear-groups",
                      "--no-new-privs"]

        # Bad configurations stop the server before it listens.
        bad = scratch / "bad.conf"
        for text, mode, what in [("port = 0\nwarp = 9\n", 0o644, "unknown setting"),
                                 ("port = eighty\n", 0o644, "takes a number"),
                                 ("smtp-password = x\n", 0o644, "others may read it")]:
            bad.write_text(text)
            os.chmod(bad, mode)
            r = run("/usr/bin/zaviro-devserver", "--config", bad, check_rc=False)
            check(r.returncode != 0 and what in r.stderr, f"a configuration with '{what}' is refused: {r.stderr.strip()}")

        server = subprocess.Popen(as_service + ["/usr/bin/zaviro-devserver", "--config",
                                                str(credentials / "server.conf")],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            server_lines = Lines(server.stdout)
            match, lines = server_lines.until(r"^listening (http://127\.0\.0\.1:\d+)/?$", 120)
            if not check(match is not None, "the installed server listens: " + " | ".join(lines[-5:])):
                return 1
            url = match.group(1) + "/"
            read, lines = server_lines.until(r"^content bank read from (\S+)$", 30)
            check(read is not None and read.group(1) == str(bank),
                  "the installed server reads the installed bank: " + " | ".join(lines[-3:]))
            owner = os.stat(STATE / "devserver.sqlite").st_uid
            check(owner == SERVICE_UID, "the server keeps its database in its state folder, as its own user")

            # --- the installed headless client, sign-in to the map ---------------------
            data = scratch / "client"
            driver = Driver(["--server", url, "--data", str(data)])
            try:
                driver.run({"cmd": "advance", "seconds": 4.5})
                driver.tap("btnLoginWithEmail")
                driver.run({"cmd": "type", "element": "txtUserName", "text": "demo@zaviro.test"})
                driver.run({"cmd": "type", "element": "Password", "text": DEMO_PASSWORD})
                driver.tap("btnLogin", 3)
                check(driver.screen == "ZaviroExams", f"signed in with the installed client (screen {driver.screen})")
                driver.tap("btnQudrat", 3)
                check(driver.screen == "QudratStages", f"the stage map opens (screen {driver.screen})")
            finally:
                driver.quit()

            # --- the installed program under a private Xvfb, to its first screen ------
            home = scratch / "home"
            (home / ".config" / "zaviro").mkdir(parents=True)
            shots = SHOTS / "installed"
            shutil.rmtree(shots, ignore_errors=True)
            shots.mkdir(parents=True)
            (home / ".config" / "zaviro" / "settings.json").write_text(json.dumps(
                {"WebApiServerURL": url, "ScreenshotFolder": str(shots)}))
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x720x24",
                                     "-nolisten", "tcp"], pass_fds=(write_end,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            number = Lines(os.fdopen(read_end)).until(r"^\d+$", 60)[0]
            program = None
            try:
                check(number is not None, "a private Xvfb started")
                env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
                env.update(HOME=str(home), DISPLAY=":" + number.group(0), DBUS_SESSION_BUS_ADDRESS="disabled:")
                program = subprocess.Popen(["/usr/bin/zaviro"], env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, text=True)
                # The program says so when it saves the picture of a screen: the first
                # screen after the loading one.
                shot, said = Lines(program.stderr).until(r"^Screenshot (.*ZaviroLoginOptions\.png)$", 120)
                print("\n".join(said[-10:]))
                pictures = sorted(p.name for p in shots.glob("*.png"))
                check(shot is not None and bool(pictures), "the installed program drew its first screen: " + ", ".join(pictures))
                check((home / ".local" / "state" / "zaviro" / "zaviro.log").exists(),
                      "the program logs to the user's state folder")
            finally:
                for p in (program, xvfb):
                    if p is not None and p.poll() is None:
                        p.terminate()
                        try:
                            p.wait(30)
                        except subprocess.TimeoutExpired:
                            p.kill()
        finally:
            server.terminate()
            server.wait(30)

    # --- purge: nothing of theirs is left ----------------------------------------
    purge()
    left = [f for f in files if os.path.exists(f)]
    check(not left, "purging removed every installed file" + (": left " + ", ".join(left[:5]) if left else ""))
    for folder in ("/etc/zaviro", "/usr/share/zaviro", str(STATE), "/var/lib/private/zaviro-server"):
        check(not os.path.exists(folder), f"{folder} is gone")

    print(f"{len(failures)} failed" if failures else "all package checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
