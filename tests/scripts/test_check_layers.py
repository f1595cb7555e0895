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
                "app/main.cpp": '#include "link/b.h"\n#include "simulator/d.h"\n',
                "simulator/d.h": '#include "link/b.h"\n',
            }, 0, None),
            ("upward", {"link/b.cpp": '#include "processors/p.h"\n', "processors/p.h": ""},
             1, 'link/b.cpp: includes "processors/p.h": link may not include processors'),
            ("between simulator and processors", {
                "simulator/d.cpp": '#include "processors/p.h"\n', "processors/p.h": ""},
             1, "simulator may not include processors"),
            ("numerics above common only", {"numerics/n.h": '#include "link/l.h"\n',
                                            "link/l.h": ""},
             1, "numerics may not include link"),
            # The wire protocol lies below both of its ends, the runs and the simulated device,
            # and below the links; it knows neither of them.
            ("protocol below its two ends", {
                "protocol/p.h": '#include "common/a.h"\n', "common/a.h": "",
                "processors/x.cpp": '#include "protocol/p.h"\n',
                "simulator/d.cpp": '#include "protocol/p.h"\n',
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

    def test_upward_calls(self):
        """Callbacks and implemented interfaces: only the declared ones may reach upward."""
        gate = "#pragma once\nclass RunGate {\n  public:\n    virtual void pass() = 0;\n};\n"
        cases = [
            ("a callback member below app", {
                "core/hook.h": "#include <functional>\nstruct Hook {\n"
                               "    std::function<void(int, std::vector<int>)> on_sample;\n};\n"},
             1, "core/hook.h: callback 'on_sample' (std::function) is not declared"),
            ("a callback type below app", {
                "processors/p.h": "using Observer = std::function<void(const M&)>;\n"},
             1, "processors/p.h: callback 'Observer'"),
            ("a callback parameter below app", {
                "link/l.h": "void each(const std::function<bool()>& visit);\n"},
             1, "link/l.h: callback 'visit'"),
            ("a declared callback, as member and setter", {
                "ui/appWindows.h": "void set_run_query(std::function<bool()> running);\n"
                                   "std::function<bool()> _running;\n"}, 0, None),
            ("callbacks in app and in sources and comments are not declarations", {
                "app/a.h": "std::function<void()> anything;\n",
                "core/c.cpp": "std::function<void()> local;\n",
                "core/c.h": "// a std::function<void()> hook would do\n"}, 0, None),
            ("an undeclared interface of a lower layer implemented above", {
                "link/recorder.h": "class Recorder {\n  public:\n    virtual void r() = 0;\n};\n",
                "app/pacer.h": '#include "link/recorder.h"\n'
                               "class Pacer final : public Recorder {};\n"},
             1, "app/pacer.h: Pacer implements Recorder of link/recorder.h"),
            ("a second base is looked at too", {
                "core/sink.h": "struct Sink {\n    virtual ~Sink();\n};\n",
                "ui/w.h": '#include "core/sink.h"\n'
                          "class W : public QObject, private Sink {};\n"},
             1, "ui/w.h: W implements Sink of core/sink.h"),
            ("the declared gate, and an interface within its own layer", {
                "processors/runGate.h": gate,
                "processors/other.h": '#include "processors/runGate.h"\n'
                                      "class Other : public RunGate {};\n",
                "app/exchangePacer.h": '#include "processors/runGate.h"\n'
                                       "class ExchangePacer : public RunGate {};\n"}, 0, None),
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
