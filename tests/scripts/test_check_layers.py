#!/usr/bin/env python3
"""The include-drawing check on small trees: what it accepts and what it refuses."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check-layers"


def check(files):
    """Runs the check over a tree of {path: text}; (exit status, output)."""
    with tempfile.TemporaryDirectory() as root:
        src = Path(root) / "src"
        for name, text in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True,
                             text=True, check=False)
        return run.returncode, run.stdout


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("downward and within a folder", {
                "common/a.h": "",
                "link/b.h": '#include "common/a.h"\n',
                "link/b.cpp": '#include "link/b.h"\n#include "c.h"\n',
                "link/c.h": "",
                "app/main.cpp": '#include "link/b.h"\n#include "device/d.h"\n',
                "device/d.h": '#include "link/b.h"\n',
            }, 0, None),
            ("upward", {"link/b.cpp": '#include "processors/p.h"\n', "processors/p.h": ""},
             1, 'link/b.cpp: includes "processors/p.h": link may not include processors'),
            ("between device and processors", {
                "device/d.cpp": '#include "processors/p.h"\n', "processors/p.h": ""},
             1, "device may not include processors"),
            ("numerics above common only", {"numerics/n.h": '#include "link/l.h"\n',
                                            "link/l.h": ""},
             1, "numerics may not include link"),
            # The wire protocol lies below both of its ends, the runs and the simulated device,
            # and below the links; it knows neither of them.
            ("protocol below its two ends", {
                "protocol/p.h": '#include "common/a.h"\n', "common/a.h": "",
                "processors/x.cpp": '#include "protocol/p.h"\n',
                "device/d.cpp": '#include "protocol/p.h"\n',
                "link/l.cpp": '#include "protocol/p.h"\n'}, 0, None),
            ("protocol including a link", {"protocol/p.cpp": '#include "link/l.h"\n',
                                           "link/l.h": ""},
             1, "protocol may not include link"),
            ("protocol and numerics on one rung", {
                "protocol/p.cpp": '#include "numerics/n.h"\n', "numerics/n.h": ""},
             1, "protocol may not include numerics"),
            ("a folder of no layer", {"link/l.h": '#include "extra/x.h"\n'},
             1, 'includes "extra/x.h" of no layer'),
            ("circle between classes of one folder", {
                "link/a.h": "", "link/a.cpp": '#include "link/b.h"\n',
                "link/b.h": "", "link/b.cpp": '#include "link/a.h"\n'},
             1, "include circle between link/a, link/b"),
            ("a class including its own header", {
                "link/a.h": "", "link/a.cpp": '#include "link/a.h"\n'}, 0, None),
        ]
        for name, files, status, text in cases:
            with self.subTest(name):
                got_status, out = check(files)
                self.assertEqual(got_status, status, out)
                if text:
                    self.assertIn(text, out)

    def test_the_tree_itself(self):
        run = subprocess.run([sys.executable, str(CHECK)], capture_output=True, text=True,
                             check=False)
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    unittest.main()
