"""The commands the user guide gives, run as a reader would run them.

Every page of docs/ (and README.md) shows its commands as indented blocks starting with
`../build/src/lunaro` (run from `run/`, as scripts/run does). This test collects them and
runs them in one fresh working directory in the order a reader follows the guide, so a
renamed option, a changed console line or a step that needs another first fails here:

  * the simulated device is made fast (`--sim-point-us 0`) and the machine's serial ports
    are left out (`--no-system-ports`); nothing else of a command is changed;
  * a command that runs until Ctrl-C gets the lines its block shows on standard input and
    SIGINT once they are in the marker file;
  * each command must end with status 0 and print the closing line the guide documents.

    python3 tests/scripts/test_user_guide.py PROGRAM
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

PROGRAM = None
SOURCE = Path(__file__).resolve().parents[2]
# The pages in the order a reader takes them: the calibration comes first (headless.md),
# a recording before its re-analysis.
ORDER = ["README.md", "docs/headless.md", "docs/first-session.md",
         "docs/overtones-and-physics.md", "docs/recordings.md"]
PROMPT = "../build/src/lunaro"


def commands(page):
    """(command, input lines) of every command the page shows: an indented line that runs
    the program; the indented lines right below it, up to ^C, are its standard input."""
    lines = (SOURCE / page).read_text(encoding="utf-8").split("\n")
    found = []
    for i, line in enumerate(lines):
        command = re.sub(r"^    (cd run && )?", "", line)
        if line.startswith("    ") and command.startswith(PROMPT + " "):
            rest = []
            for following in lines[i + 1:]:
                text = following[4:]
                if not following.startswith("    ") or text.startswith(PROMPT) or text == "^C":
                    break
                rest.append(text)
            found.append((command, rest))
    return found


def every_command():
    """Every command of the guide, in reading order, with the page it is on; pages that
    are not in ORDER come last, so that a new page is never skipped."""
    pages = list(ORDER)
    for page in sorted((SOURCE / "docs").glob("*.md")):
        name = "docs/" + page.name
        if name not in pages:
            pages.append(name)
    return [(page, c, i) for page in pages for c, i in commands(page)]


def closing_line(argv):
    if "--reanalyse" in argv:
        return "Re-analysis ended: "
    if "--solve-film" in argv:
        return None
    return "Headless run ended: "


class UserGuide(unittest.TestCase):
    def test_the_guide_gives_commands(self):
        # The collector itself: a page of the guide that lost its commands would pass
        # silently otherwise.
        found = every_command()
        self.assertTrue(any("--source calibration" in c for _, c, _ in found), found)
        self.assertTrue(any("--reanalyse" in c for _, c, _ in found), found)
        self.assertTrue(any(i for _, _, i in found), "no command with input lines")

    def test_every_command_runs_as_written(self):
        with tempfile.TemporaryDirectory() as top:
            run = Path(top) / "run"
            run.mkdir()
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                       XDG_CONFIG_HOME=str(Path(top) / "config"))
            for page, command, lines in every_command():
                with self.subTest(page=page, command=command):
                    argv = [PROGRAM] + command.split()[1:]
                    if "--simulate" in argv:
                        argv += ["--sim-point-us", "0"]
                    if "--headless" in argv:
                        argv += ["--no-system-ports"]
                    output = self.run_one(argv, lines, run, env)
                    expected = closing_line(argv)
                    if expected:
                        self.assertIn(expected, output)
                    if "--count" in argv:
                        count = argv[argv.index("--count") + 1]
                        self.assertIn("Samples stored: " + count, output)

    def run_one(self, argv, lines, cwd, env):
        if not lines:
            done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            return done.stdout
        # A run until Ctrl-C: its input lines become markers, then SIGINT ends it.
        process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True)
        process.stdin.write("".join(l + "\n" for l in lines))
        process.stdin.flush()
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and not self.markers_hold(cwd, lines):
            time.sleep(0.2)
        process.send_signal(signal.SIGINT)
        output, _ = process.communicate(timeout=60)
        self.assertTrue(self.markers_hold(cwd, lines), output)
        self.assertEqual(process.returncode, 0, output)
        return output

    @staticmethod
    def markers_hold(cwd, lines):
        texts = ""
        for f in (cwd / "logged_data").glob("*_markers.csv"):
            texts += f.read_text(encoding="utf-8")
        return all("," + l + "\n" in texts for l in lines)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
