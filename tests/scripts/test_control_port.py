"""The control port of the real program, headless against the simulated K-5.

The Python example of examples/ runs a measurement end to end; then every command is sent
in every state of a run (idle, warm-up, monitoring, stopped) and must get the reply the
state calls for; then lines no client should send (binary, a 1 MB line, half a line and
a closed socket, 100 clients at once, a client that never reads) must leave the run, its
rows and its files as they would be without them. Every line the program sends must be
one JSON object. The token and the Unix-domain socket get a run of their own.

    python3 tests/scripts/test_control_port.py PROGRAM [HAS_WINDOWS]

HAS_WINDOWS 0: a build without the windows, whose windows test is skipped.
"""
import csv
import json
import os
import random
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

PROGRAM = None
WINDOWS = True
SOURCE = Path(__file__).resolve().parents[2]
EXAMPLE = SOURCE / "examples" / "control_client.py"
# A wait in this test is a bound that fails only on a hang.
BOUND = 60.0


class Program:
    """The program started headless with a control port; its console in a file."""

    def __init__(self, cwd, *options, windows=False):
        self.cwd = Path(cwd)
        self.log = open(self.cwd / "console.txt", "w+", encoding="utf-8", errors="replace")
        env = dict(os.environ, HOME=str(self.cwd), XDG_CONFIG_HOME=str(self.cwd / "config"),
                   QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen(
            [PROGRAM] + ([] if windows else ["--headless"]) + ["--simulate", "--no-system-ports"]
            + list(options),
            cwd=self.cwd, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)

    def console(self):
        if not self.log.closed:
            self.log.flush()
        return (self.cwd / "console.txt").read_text(encoding="utf-8", errors="replace")

    def wait_for_line(self, pattern):
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline:
            found = re.search(pattern, self.console())
            if found:
                return found
            if self.process.poll() is not None:
                raise AssertionError("the program ended:\n" + self.console())
            time.sleep(0.05)
        raise AssertionError("no line " + pattern + " in:\n" + self.console())

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        status = self.process.wait(timeout=BOUND)
        self.log.close()
        return status


def json_line(test, raw):
    test.assertTrue(raw.endswith(b"\n"), raw[-200:])
    value = json.loads(raw.decode("utf-8"))
    test.assertIsInstance(value, dict, raw)
    return value


class Client:
    """A connection that checks every line it receives; rows are kept aside."""

    def __init__(self, test, address):
        self.test = test
        if isinstance(address, str):
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.connect(address)
        else:
            self.sock = socket.create_connection(address)
        self.sock.settimeout(BOUND)
        self.file = self.sock.makefile("rb")
        self.rows = []

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else (data + "\n").encode())

    def reply(self):
        """The next reply; row events before it go to self.rows."""
        while True:
            raw = self.file.readline()
            self.test.assertTrue(raw, "connection closed")
            message = json_line(self.test, raw)
            if message.get("event") == "row":
                self.test.assertIsInstance(message["row"], dict)
                self.rows.append(message)
                continue
            self.test.assertIn("ok", message, raw)
            return message

    def command(self, line):
        self.send(line)
        return self.reply()

    def close(self):
        self.file.close()
        self.sock.close()


class ControlPort(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        cls.cwd = Path(cls.top.name)
        env = dict(os.environ, HOME=cls.top.name, XDG_CONFIG_HOME=str(cls.cwd / "config"))
        subprocess.run([PROGRAM, "--headless", "--simulate", "--no-system-ports",
                        "--sim-point-us", "0", "--source", "calibration",
                        "--speed", "@5MHz_QCM"], cwd=cls.cwd, env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls.top.cleanup()

    def setUp(self):
        # A directory of its own: programs started within the same second share their
        # files' start stamp. The calibration is copied in.
        self.cwd = Path(tempfile.mkdtemp(dir=self.top.name))
        shutil.copytree(Path(self.top.name) / "Lunaro", self.cwd / "Lunaro")

    def start_program(self, *options, windows=False):
        program = Program(self.cwd, *options, windows=windows)
        self.addCleanup(lambda: program.process.poll() is None and program.end())
        return program

    def tcp(self, program):
        where = program.wait_for_line(r"Control port listening: 127\.0\.0\.1:(\d+)")
        return ("127.0.0.1", int(where.group(1)))

    def wait_state(self, client, state):
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline:
            status = client.command("status")
            if status["state"] == state:
                return status
            time.sleep(0.05)
        self.fail("state " + state + " never came: " + json.dumps(status))

    def combined_rows(self, status):
        with open(self.cwd / status["combined_log"], newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))

    def test_the_example_runs_a_measurement_end_to_end(self):
        program = self.start_program("--sim-point-us", "0", "--control", "0", "--record-raw",
                                     "raw")
        host, port = self.tcp(program)
        out = self.cwd / "example-rows.csv"
        done = subprocess.run([sys.executable, str(EXAMPLE), "--port", "%s:%d" % (host, port),
                               "--overtones", "1", "3", "--average", "5", "--rows", "6",
                               "--out", str(out)],
                              capture_output=True, text=True, timeout=BOUND * 2)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("Set Reference: mean of", done.stdout)
        with open(out, encoding="utf-8") as f:
            logged = list(csv.DictReader(f))
        self.assertGreaterEqual(len(logged), 5 + 6)
        combined = done.stdout.split("combined log: ")[1].strip()
        # The rows the example logged are the file's rows from its first on, in order,
        # number for number. (Not looked up by their relative time: two rows of a device
        # without delay may lie within its hundredth of a second, the first two often do.)
        with open(self.cwd / combined, encoding="utf-8") as f:
            file_rows = list(csv.DictReader(f))
        self.assertGreaterEqual(len(file_rows), len(logged))
        for number, (row, in_file) in enumerate(zip(logged, file_rows), start=1):
            for name in ("Relative_time", "DeltaF1_n", "DeltaF3_n", "Temperature"):
                self.assertEqual(float(in_file[name]), float(row[name]),
                                 "row %d: %s" % (number, name))
        markers = next(self.cwd.glob("logged_data/*_markers.csv")).read_text(encoding="utf-8")
        for text in ("START", "injection 1", "injection 2", "Set Reference: mean of", "STOP"):
            self.assertIn(text, markers)
        self.assertEqual(program.end(), 0, program.console())
        # The recording keeps the mean reference: re-analysed, the same combined log.
        again = subprocess.run([PROGRAM, "--reanalyse", "raw", "--out", "again"], cwd=self.cwd,
                               env=dict(os.environ, HOME=str(self.cwd)), capture_output=True,
                               text=True, timeout=BOUND * 2)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual((self.cwd / "again" / combined).read_bytes(),
                         (self.cwd / combined).read_bytes())

    def test_every_command_in_every_state_and_lines_no_client_should_send(self):
        program = self.start_program("--sim-point-us", "20", "--control", "0")
        address = self.tcp(program)
        client = Client(self, address)
        rows = Client(self, address)
        self.assertTrue(rows.command("subscribe rows")["ok"])

        # Whether each command is accepted in each state; start and stop change it.
        accepted = {
            "help": {"idle", "warm-up", "monitoring", "stopped"},
            "status": {"idle", "warm-up", "monitoring", "stopped"},
            "subscribe rows": {"idle", "warm-up", "monitoring", "stopped"},
            "mark a note": {"warm-up", "monitoring"},
            "reference set": {"monitoring"},
            "reference reset": {"monitoring"},
            "reference mean 0 100000": {"monitoring"},
            "start overtones 1 3 average 50": {"idle", "stopped"},
            "stop": {"warm-up", "monitoring"},
        }
        seen = set()

        def every_command(state, but=()):
            for line, states in accepted.items():
                if line in but:
                    continue
                before = client.command("status")["state"]
                reply = client.command(line)
                after = client.command("status")["state"]
                if before != state or after != state:
                    continue  # the run moved on meanwhile (the warm-up ended)
                self.assertEqual(reply["ok"], state in states, (state, line, reply))
                if not reply["ok"]:
                    self.assertTrue(reply["error"], reply)
                seen.add((state, line))

        start = "start overtones 1 3 average 50"
        every_command("idle", but=(start,))
        self.assertTrue(client.command(start)["ok"])
        every_command("warm-up", but=("stop",))
        self.wait_state(client, "monitoring")
        every_command("monitoring", but=("stop",))
        self.assertTrue(client.command("stop")["ok"])
        every_command("stopped", but=(start,))
        self.assertTrue(client.command(start)["ok"])
        self.assertEqual(client.command("status")["state"], "warm-up")
        self.assertTrue(client.command("stop")["ok"], "stop in the warm-up")
        seen |= {("idle", start), ("stopped", start), ("warm-up", "stop"),
                 ("monitoring", "stop")}
        missing = {(s, l) for l in accepted for s in accepted["help"]} - seen
        self.assertFalse(missing, "cells the run moved past: " + repr(sorted(missing)))

        # A run to throw bad lines at.
        self.assertTrue(client.command("start overtones 1 3 average 5")["ok"])
        first = self.wait_state(client, "monitoring")["rows"]
        generator = random.Random(28)

        # Binary lines: each is one line, and gets one error reply.
        lines = [bytes(generator.randrange(256) for _ in range(generator.randrange(1, 300)))
                 .replace(b"\n", b"") for _ in range(50)]
        for line in lines:
            client.send(line + b"\n")
        for line in lines:
            reply = client.reply()
            self.assertEqual(reply["ok"], line.strip() == b"status", line)
        # Invalid UTF-8 in a marker: kept, replied in valid JSON.
        reply = client.command(b"mark bad \xff\xfe bytes\x00\x01 here".decode("latin-1"))
        self.assertTrue(reply["ok"], reply)

        # A 1 MB line: one error, and the connection goes on.
        client.send(b"m" * (1 << 20) + b"\nstatus\n")
        self.assertIn("longer", client.reply()["error"])
        self.assertTrue(client.reply()["ok"])

        # Half a line, then the socket closed.
        half = Client(self, address)
        half.send(b"mark half a li")
        half.close()

        # 100 clients at once.
        many = [Client(self, address) for _ in range(100)]
        for each in many:
            each.send("status")
        for each in many:
            self.assertEqual(each.reply()["state"], "monitoring")
        for each in many:
            each.close()

        # A client that never reads what it asked for: dropped, and no one else notices.
        lazy = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        lazy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        lazy.connect(address)
        lazy.settimeout(BOUND)
        dropped = False
        sent = 0
        try:
            lazy.sendall(b"subscribe rows\n")
            while sent < (64 << 20):
                lazy.sendall(b"help\n" * 2000)
                sent += 10000
        except OSError:
            dropped = True
        self.assertTrue(dropped, "a client that never reads was kept")
        lazy.close()
        program.wait_for_line("Control client dropped")
        status = client.command("status")
        self.assertEqual(status["state"], "monitoring")
        # The run went on meanwhile.
        deadline = time.monotonic() + BOUND
        while client.command("status")["rows"] <= max(first, status["rows"]):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)

        stopped = client.command("stop")
        self.assertTrue(stopped["ok"])
        status = client.command("status")
        file_rows = self.combined_rows(status)
        # Every row stored is in the file once, and went to the subscriber once, in order.
        self.assertEqual(len(file_rows), stopped["rows"])
        deadline = time.monotonic() + BOUND
        while not rows.rows or rows.rows[-1]["number"] < stopped["rows"]:
            self.assertLess(time.monotonic(), deadline, "rows not all sent")
            rows.send("status")
            rows.reply()
        last_run = [m for m in rows.rows if m["row"]["Date"] and
                    m["row"]["timestamp_us"] >= 0][-stopped["rows"]:]
        self.assertEqual([m["number"] for m in last_run], list(range(1, stopped["rows"] + 1)))
        for message, line in zip(last_run, file_rows):
            self.assertEqual(message["row"]["Relative_time"], float(line["Relative_time"]))
            self.assertEqual(message["row"]["DeltaF3_n"], float(line["DeltaF3_n"]))
        # No column of the file took a stray byte.
        for line in file_rows:
            self.assertEqual(len(line), len(file_rows[0]))
            self.assertIsNone(line.get(None))
        markers = sorted(self.cwd.glob("logged_data/*_markers.csv"))[-1].read_text(
            encoding="utf-8", errors="strict")
        self.assertIn("bad", markers)
        self.assertNotIn("half a li", markers)
        client.close()
        rows.close()
        self.assertEqual(program.end(), 0, program.console())

    def test_a_refused_start_is_said_as_the_ports_refusal_not_a_failed_run(self):
        program = self.start_program("--sim-point-us", "0", "--control", "0")
        client = Client(self, self.tcp(program))
        reply = client.command("start overtones 1 11")
        self.assertFalse(reply["ok"], reply)
        self.assertEqual(reply["error"], "start: the crystal has no overtone 11: its "
                         "calibrated harmonics are 1, 3, 5, 7, 9")
        program.wait_for_line(r" Control start refused: the crystal has no overtone 11: "
                              r"its calibrated harmonics are 1, 3, 5, 7, 9\n")
        self.assertEqual(client.command("status")["state"], "idle")
        client.close()
        self.assertEqual(program.end(), 0, program.console())
        self.assertNotIn("Headless run failed", program.console())

    def test_the_windows_take_the_same_commands(self):
        if not WINDOWS:
            self.skipTest("a build without the windows")
        program = self.start_program("--sim-point-us", "0", "--control", "0", windows=True)
        client = Client(self, self.tcp(program))
        status = client.command("status")
        self.assertEqual(status["program"], "windows")
        self.assertEqual(status["state"], "idle")
        self.assertFalse(client.command("mark too early")["ok"])
        self.assertIn("harmonic", client.command("start overtones 1 4")["error"])
        started = client.command("start overtones 1 3 average 5")
        self.assertTrue(started["ok"], started)
        self.assertEqual(started["overtones"], [1, 3])
        self.assertFalse(client.command("start")["ok"])
        self.wait_state(client, "monitoring")
        self.assertTrue(client.command("mark injection 1")["ok"])
        self.assertTrue(client.command("reference set")["ok"])
        self.assertTrue(client.command("subscribe rows")["ok"])
        while not client.rows:
            client.command("status")
        stopped = client.command("stop")
        self.assertTrue(stopped["ok"], stopped)
        status = client.command("status")
        self.assertEqual(status["state"], "stopped")
        self.assertEqual(len(self.combined_rows(status)), stopped["rows"])
        markers = next(self.cwd.glob("logged_data/*_markers.csv")).read_text(encoding="utf-8")
        for text in ("START", "injection 1", "Set Reference", "STOP"):
            self.assertIn(text, markers)
        # A single harmonic is the resonance list's choice.
        self.assertEqual(client.command("start overtones 3")["overtones"], [3])
        self.assertTrue(client.command("stop")["ok"])
        client.close()
        self.assertEqual(program.end(), 0, program.console())

    def test_a_token_and_a_unix_socket(self):
        path = str(self.cwd / "lunaro.sock")
        program = self.start_program("--sim-point-us", "0", "--control", "unix:" + path,
                                     "--control-token")
        token_path = Path(program.wait_for_line(r"Control token in: (.*)").group(1).strip())
        mode = stat.S_IMODE(os.stat(token_path).st_mode)
        self.assertEqual(mode, 0o600)
        token = token_path.read_text(encoding="ascii").strip()
        self.assertRegex(token, r"^[0-9a-f]{64}$")

        # Without the token: one error, then the connection is closed.
        stranger = Client(self, path)
        reply = stranger.command("status")
        self.assertFalse(reply["ok"])
        self.assertIn("token", reply["error"])
        self.assertEqual(stranger.file.readline(), b"")
        stranger.close()

        client = Client(self, path)
        self.assertTrue(client.command(token)["authorised"])
        self.assertEqual(client.command("status")["program"], "headless")
        client.close()
        self.assertEqual(program.end(), 0, program.console())
        self.assertFalse(token_path.exists(), "the token goes with the program")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and sys.argv[1] in ("0", "1"):
        WINDOWS = sys.argv.pop(1) == "1"
    unittest.main()
