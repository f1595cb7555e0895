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
            # Callbacks that are no std::function call upward all the same.
            ("a function pointer member below app", {
                "processors/p.h": "struct Tick {\n    void (*on_tick)(int count);\n};\n"},
             1, "processors/p.h: callback 'on_tick' (function pointer) is not declared"),
            ("a function pointer type below app", {
                "link/l.h": "using Sink = void (*)(const char*, int);\n"
                            "typedef bool (*Filter)(int);\n"},
             1, "link/l.h: callback 'Sink' (function pointer)"),
            ("a function pointer typedef below app", {
                "link/l.h": "typedef bool (*Filter)(int);\n"},
             1, "link/l.h: callback 'Filter' (function pointer)"),
            ("a member function pointer parameter below app", {
                "core/c.h": "void each(void (Window::*handler)(int), Window* w);\n"},
             1, "core/c.h: callback 'handler' (function pointer)"),
            ("a function reference parameter below app", {
                "numerics/n.h": "double integrate(double (&integrand)(double));\n"},
             1, "numerics/n.h: callback 'integrand' (function pointer)"),
            ("a Qt signal below app", {
                "link/port.h": "class Port : public QObject {\n    Q_OBJECT\n  public:\n"
                               "    void open();\n  signals:\n    void bytes_arrived(int n);\n"
                               "  public slots:\n    void close();\n};\n"},
             1, "link/port.h: callback 'bytes_arrived' (Qt signal) is not declared"),
            ("a called template parameter below app", {
                "processors/p.h": "template <class Visit>\n"
                                  "void each(const std::vector<int>& v, Visit&& visit) {\n"
                                  "    for (int x : v) visit(x);\n}\n"},
             1, "processors/p.h: callback 'visit' (called template parameter) is not declared"),
            ("a declared callback type under another name in another header", {
                "core/markerLog.h": "class MarkerLog {\n  public:\n"
                                    "    using Observer = std::function<void(int)>;\n"
                                    "    explicit MarkerLog(Observer observer);\n};\n",
                "core/hook.h": '#include "core/markerLog.h"\n'
                               "struct Hook {\n    MarkerLog::Observer on_marker;\n};\n"},
             1, "core/hook.h: callback 'on_marker' (callback type of another header)"),
            ("no callback: calls through pointers, arrays, plain templates, signals above", {
                "numerics/n.h": "template <class V>\n"
                                "void values(const V& x, V (&h)[4]) {\n    h[0] = x;\n}\n"
                                "struct F {\n    int operator()(int x) const;\n"
                                "    int twice(int x) const { return (*this)(x) * 2; }\n};\n",
                "app/w.h": "class W : public QObject {\n  signals:\n    void done();\n};\n"
                           "using Hook = void (*)(int);\n"}, 0, None),
            ("the declared signal and function pointers", {
                "ui/updateCheck.h": "class UpdateCheck : public QObject {\n  signals:\n"
                                    "    void finished();\n\n  private:\n    void _go();\n};\n",
                "core/combinedColumns.h": "struct C {\n    double (*value)(const V&);\n"
                                          "    std::string (*text)(const R&);\n};\n"}, 0, None),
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
