#!/usr/bin/env python3
"""Drive a measurement of the Lunaro K-5 program through its control port.

Start the program with a control port, for instance without windows:

    lunaro --headless --simulate --control 5000

then run this script: it starts a run of the overtones given, waits for the warm-up, sets
the reference to the mean of the first rows, marks each injection, logs every combined row
to a CSV file (and the console), and stops the run.

    python3 control_client.py --port 5000 --overtones 1 3 5 --injections 2 --rows 20

Standard library only. The protocol is one command per line, one JSON reply per line; see
docs/control.md.
"""
import argparse
import csv
import json
import socket
import sys
import time


class Control:
    """One connection to the control port: send a command, read its JSON reply."""

    def __init__(self, address, token_file=None, timeout=60.0):
        if address.startswith("unix:"):
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.connect(address[len("unix:"):])
        else:
            host, _, port = address.rpartition(":")
            self.sock = socket.create_connection((host or "127.0.0.1", int(port)))
        self.sock.settimeout(timeout)
        self.file = self.sock.makefile("rwb")
        if token_file:
            with open(token_file, encoding="ascii") as f:
                reply = self.command(f.read().strip())
            if not reply.get("ok"):
                raise RuntimeError("token refused: " + reply.get("error", ""))

    def send(self, line):
        self.file.write((line + "\n").encode("utf-8"))
        self.file.flush()

    def read(self):
        line = self.file.readline()
        if not line:
            raise RuntimeError("the program closed the connection")
        return json.loads(line)

    def command(self, line):
        """The reply to `line`; rows that arrive before it (a subscribed connection) are
        not expected on a command connection."""
        self.send(line)
        return self.read()

    def must(self, line):
        reply = self.command(line)
        if not reply.get("ok"):
            raise RuntimeError(line + ": " + reply.get("error", "?"))
        return reply

    def close(self):
        self.file.close()
        self.sock.close()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", default="5000",
                        help="PORT, HOST:PORT or unix:PATH (default 5000 on 127.0.0.1)")
    parser.add_argument("--token-file", help="the control-token file, when the program asks")
    parser.add_argument("--overtones", type=int, nargs="+", default=[1, 3, 5])
    parser.add_argument("--average", type=int, help="sweeps in each mean (1 to 50)")
    parser.add_argument("--baseline-rows", type=int, default=5,
                        help="rows whose mean becomes the reference (default 5)")
    parser.add_argument("--injections", type=int, default=2)
    parser.add_argument("--rows", type=int, default=20,
                        help="rows to log after the reference, spread over the injections")
    parser.add_argument("--out", default="rows.csv", help="CSV of the rows received")
    args = parser.parse_args(argv)

    address = args.port if ":" in args.port else "127.0.0.1:" + args.port
    control = Control(address, args.token_file)
    rows = Control(address, args.token_file)
    rows.must("subscribe rows")

    start = "start overtones " + " ".join(str(n) for n in args.overtones)
    if args.average:
        start += " average %d" % args.average
    print(json.dumps(control.must(start)))

    logged = []

    def next_row():
        while True:
            message = rows.read()
            if message.get("event") == "row":
                logged.append(message["row"])
                row = message["row"]
                print("row %d: t=%s s %s" % (message["number"], row["Relative_time"],
                      " ".join("%s=%s" % (k, v) for k, v in row.items()
                               if k.startswith("DeltaF"))))
                return row

    # The baseline: the mean of the first rows of the run becomes the reference.
    first = [next_row() for _ in range(args.baseline_rows)]
    print(json.dumps(control.must("reference mean %s %s" % (first[0]["Relative_time"],
                                                              first[-1]["Relative_time"]))))
    per_injection = max(1, args.rows // max(1, args.injections))
    for i in range(args.injections):
        print(json.dumps(control.must("mark injection %d" % (i + 1))))
        for _ in range(per_injection):
            next_row()
    status = control.must("status")
    print(json.dumps(control.must("stop")))
    print("combined log: " + status.get("combined_log", "?"))

    if logged:
        with open(args.out, "w", newline="", encoding="utf-8") as f:
            writer = csv.DictWriter(f, fieldnames=list(logged[0].keys()))
            writer.writeheader()
            writer.writerows(logged)
    control.close()
    rows.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
