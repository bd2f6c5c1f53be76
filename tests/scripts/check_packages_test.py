#!/usr/bin/env python3
"""The package-list check on small trees with a list of their own: what the tests, scripts and
the build use is found in each of the forms they use it, looked up in the machine's packages and
held to the list with what the listed packages depend on. Needs the packages that test.sh
installs (it names some of them)."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "../../scripts/check_packages.py")


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


class SmallTrees(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def check(self, *packages):
        write(self.root, "scripts/packages.sh", "VANTREL_PACKAGES=(\n  %s\n)\n" % " ".join(packages))
        run = subprocess.run([sys.executable, SCRIPT, "--root", self.root, "--list", os.path.join(self.root, "scripts/packages.sh")],
                             capture_output=True, text=True, timeout=600)
        return run.returncode, run.stdout + run.stderr

    def test_what_the_listed_packages_and_their_dependencies_bring_passes(self):
        # python3-gi comes with python3-pyatspi; the base system brings sed and the shell.
        write(self.root, "tests/e2e/drive.sh", '#!/usr/bin/env bash\nxdotool key Return | sed -n 1p\n')
        write(self.root, "tests/e2e/probe.py", "import pyatspi\nimport gi\nimport json\n")
        write(self.root, "tests/e2e/Screen.cpp", 'const char* kServer = "/usr/bin/Xvfb";\n')
        status, out = self.check("xdotool", "python3-pyatspi", "xvfb")
        self.assertEqual(status, 0, out)

    def test_each_form_of_use_is_found_and_named_with_its_place(self):
        write(self.root, "test.sh", '#!/usr/bin/env bash\nsudo -u bob lintian "$deb"\nfirst=$(xdotool getactivewindow)\n')
        write(self.root, "tests/e2e/Screen.cpp", 'if (access("/usr/bin/Xvfb", X_OK) != 0) return;\n')
        write(self.root, "tests/e2e/probe.py", 'import subprocess\nimport pyatspi\nsubprocess.run(["pdftotext", "a.pdf"])\n')
        write(self.root, "tests/CMakeLists.txt", "pkg_check_modules(SSL REQUIRED IMPORTED_TARGET openssl)\n")
        write(self.root, "bench/run.sh", "#!/bin/sh\nfrobnicate-nowhere --fast\n")
        write(self.root, "scripts/tool.py", "import no_such_module_anywhere\n")
        status, out = self.check("python3")
        self.assertEqual(status, 1, out)
        for program, package, place in [("lintian", "lintian", "test.sh"), ("xdotool", "xdotool", "test.sh"),
                                        ("/usr/bin/Xvfb", "xvfb", "tests/e2e/Screen.cpp"),
                                        ("pyatspi", "python3-pyatspi", "tests/e2e/probe.py"),
                                        ("pdftotext", "poppler-utils", "tests/e2e/probe.py"),
                                        ("openssl", "libssl-dev", "tests/CMakeLists.txt")]:
            lines = [line for line in out.split("\n") if " %s " % program in line or "(%s)" % program in line]
            self.assertTrue(lines, "%s not found:\n%s" % (program, out))
            self.assertIn("from %s" % package, lines[0])
            self.assertIn(place, lines[0])
        self.assertIn("program frobnicate-nowhere: not found on this machine (named in bench/run.sh)", out)
        self.assertIn("Python module no_such_module_anywhere: not found on this machine (imported in scripts/tool.py)", out)

    def test_what_is_no_use_of_a_program_is_passed_over(self):
        # Functions, builtins, arrays, arithmetic, comments, quoted text, the suite's own programs
        # and the build's own targets name no package.
        write(self.root, "tests/package/run.sh", "\n".join([
            "#!/usr/bin/env bash",
            "PROGRAMS=(lintian xdotool)",
            "step() { echo \"-- $*\"; }",
            "step \"lintian (and xdotool) | pdftotext\"",
            "# lintian checks the package",
            "wait_for() { local deadline=$((SECONDS + 120)); }",
            "\"$bin/devhubd\" -d &",
            "/usr/bin/vantrel-obrixa -h; wait",
            ""]))
        write(self.root, "tests/CMakeLists.txt", "add_executable(probe_tests a.cpp)\nadd_test(NAME probe COMMAND probe_tests)\n")
        status, out = self.check("python3")
        self.assertEqual(status, 0, out)

    def test_git_and_sudo_are_what_a_person_brings(self):
        # A root session on a fresh machine may have no sudo: the scripts use it only when not root.
        write(self.root, "test.sh", '#!/usr/bin/env bash\ngit -C . status\nsudo -v\nsudo apt-get update\n')
        status, out = self.check("python3")
        self.assertEqual(status, 0, out)

    def test_a_listed_package_that_is_not_installed_is_named(self):
        status, out = self.check("python3", "no-such-package-on-the-list")
        self.assertEqual(status, 1, out)
        self.assertIn("listed but not installed here (install the list first): no-such-package-on-the-list", out)


if __name__ == "__main__":
    unittest.main()
