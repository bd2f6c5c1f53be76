#!/usr/bin/env python3
"""The repeat script stopped in the middle of a run: it says what it stops and leaves nothing of the
run going. It runs in a small tree of its own whose package build and installed-package test are
stand-ins: the test starts a program that would run for ten minutes and waits for it."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "../../scripts/repeat-tests.sh")
SCRIPTS = os.path.dirname(os.path.abspath(SCRIPT))
DEADLINE_S = 120

# The stand-ins of the tree: nothing is installed, asked of sudo or built.
NOTHING_TO_INSTALL = """
vantrel_install_packages() { :; }
vantrel_keep_sudo() { :; }
vantrel_as_root() { "$@"; }
"""
PACKAGE_BUILD = """#!/usr/bin/env bash
mkdir -p build/release/package build/release/bin
touch build/release/package/stand-in.deb
"""
PACKAGE_TEST = """#!/usr/bin/env bash
sleep 600 &
echo "$$ $!" > "$(dirname "$0")/started.tmp"
mv "$(dirname "$0")/started.tmp" "$(dirname "$0")/started"
wait
"""


def write(root, path, text, mode=0o644):
    path = os.path.join(root, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


def running(pid):
    """True while the process exists and is no zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def eventually(done, what):
    end = time.monotonic() + DEADLINE_S
    while not done():
        if time.monotonic() > end:
            raise AssertionError(f"{what}: not within {DEADLINE_S} s")
        # select, not time.sleep: it also pauses on a computer whose clock libfaketime moves.
        select.select([], [], [], 0.05)


class StoppedInARun(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        with open(os.path.join(SCRIPTS, "packages.sh"), encoding="utf-8") as real:
            write(self.root, "scripts/packages.sh", real.read() + NOTHING_TO_INSTALL)
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts/repeat-tests.sh"))
        write(self.root, "scripts/package-check.sh", PACKAGE_BUILD, 0o755)
        write(self.root, "tests/package/installed-package-test.sh", PACKAGE_TEST, 0o755)
        self.started = os.path.join(self.root, "tests/package/started")
        self.left = []

    def tearDown(self):
        for pid in self.left:
            if running(pid):
                os.kill(pid, signal.SIGKILL)
        self.folder.cleanup()

    def run_and_stop(self, stop):
        script = subprocess.Popen(["bash", os.path.join(self.root, "scripts/repeat-tests.sh"), "-n", "1", "--quiet",
                                   "--only", "package"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, start_new_session=True)
        try:
            eventually(lambda: os.path.exists(self.started) or script.poll() is not None, "the run started")
            self.assertIsNone(script.poll(), "the script ended before its run started")
            with open(self.started, encoding="ascii") as started:
                run = [int(pid) for pid in started.read().split()]
            self.left += run
            script.send_signal(stop)
            output, _ = script.communicate(timeout=DEADLINE_S)
        finally:
            if script.poll() is None:
                script.kill()
                script.communicate()
        return script.returncode, output, run

    def test_a_stopped_script_stops_its_run_and_says_so(self):
        for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=stop.name):
                if os.path.exists(self.started):
                    os.remove(self.started)
                code, output, run = self.run_and_stop(stop)
                self.assertEqual(code, 128 + stop.value, output)
                self.assertIn(f"repeat-tests: {stop.name}", output)
                self.assertIn("stopping run 1 of the installed-package test", output)
                for pid in run:
                    self.assertIn(f"{pid} ", output, "each process stopped is named")
                    eventually(lambda: not running(pid), f"process {pid} of the run ended")
                self.assertIn("stopped run 1 of the installed-package test", output)


if __name__ == "__main__":
    unittest.main()
