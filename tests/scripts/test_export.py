"""The exports other tools read and the figures, from the real program.

A headless measurement of three overtones against the simulated K-5 exports its combined
log as .xlsx and its figures; its recording is re-analysed into CSV and figures again.
The workbook is read back with an independent reader (the standard library's zipfile and
XML parser, nothing of the program's) and must hold the combined log's numbers: t(s) and
temp as the log's Relative_time and Temperature, delf<n> = n DeltaF<n>_n and
delg<n> = DeltaGamma<n>. The figures must be what their names say: PNG at the chosen
resolution, well-formed SVG, PDF (drawn by pdftoppm where it is installed).

    python3 tests/scripts/test_export.py PROGRAM [HAS_WINDOWS]

HAS_WINDOWS 0: a build without the windows, which draws no figures (those are skipped).
"""
import csv
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
from pathlib import Path

PROGRAM = None
WINDOWS = True
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def column_index(reference):
    """0 for A1, 1 for B7, 26 for AA3."""
    letters = "".join(c for c in reference if c.isalpha())
    index = 0
    for c in letters:
        index = index * 26 + ord(c) - ord("A") + 1
    return index - 1


def read_xlsx(path):
    """The first sheet's rows, a list of cells (str, float or None) each."""
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            for si in ElementTree.fromstring(z.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
                shared.append("".join(t.text or "" for t in si.iter(MAIN + "t")))
        sheet = ElementTree.fromstring(z.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.iter(MAIN + "row"):
        cells = []
        for c in row.iter(MAIN + "c"):
            at = column_index(c.get("r"))
            while len(cells) < at:
                cells.append(None)
            kind = c.get("t")
            v = c.find(MAIN + "v")
            if kind == "s":
                cells.append(shared[int(v.text)])
            elif kind == "inlineStr":
                cells.append("".join(t.text or "" for t in c.iter(MAIN + "t")))
            else:
                cells.append(float(v.text) if v is not None else None)
        rows.append(cells)
    return rows


def png_size(path):
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    width, height = struct.unpack(">II", data[16:24])
    return width, height


class Exports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        cls.cwd = Path(cls.top.name)
        cls.env = dict(os.environ, HOME=cls.top.name, XDG_CONFIG_HOME=str(cls.cwd / "config"))
        cls.call([PROGRAM, "--headless", "--simulate", "--no-system-ports", "--sim-point-us", "0",
                 "--source", "calibration", "--speed", "@5MHz_QCM"])
        figures = ["--save-plots", "figures", "--plot-dpi", "192"] if WINDOWS else []
        cls.live = cls.call([PROGRAM, "--headless", "--simulate", "--no-system-ports",
                            "--sim-point-us", "0", "--count", "12", "--overtones", "1,3,5",
                            "--export-format", "xlsx", "--record-raw", "raw",
                            "--markers-stdin"] + figures, stdin="buffer in\ninjection 1\n")
        figures = ["--save-plots", "again/figures"] if WINDOWS else []
        cls.again = cls.call([PROGRAM, "--reanalyse", "raw", "--out", "again",
                             "--export-format", "csv"] + figures)

    @classmethod
    def tearDownClass(cls):
        cls.top.cleanup()

    @classmethod
    def call(cls, argv, stdin=None):
        done = subprocess.run(argv, cwd=cls.cwd, env=cls.env, input=stdin, text=True,
                              capture_output=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError(" ".join(argv) + "\n" + done.stdout + done.stderr)
        return done.stdout

    def said(self, output, prefix):
        return [l.split(prefix, 1)[1].strip() for l in output.splitlines() if prefix in l]

    def combined(self, exported):
        """The combined log beside an export, as dicts of text."""
        log = self.cwd / exported.replace("_rheoqcm.xlsx", ".csv").replace("_rheoqcm.csv", ".csv")
        with open(log, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))

    def same_numbers(self, header, rows, log):
        harmonics = [int(h[4:]) for h in header if h.startswith("delf")]
        self.assertEqual(harmonics, [1, 3, 5])
        self.assertEqual(header, ["t(s)", "temp"] + [f"del{q}{n}" for n in harmonics
                                                     for q in ("f", "g")])
        self.assertEqual(len(rows), len(log))
        for row, line in zip(rows, log):
            self.assertEqual(row[0], float(line["Relative_time"]))
            self.assertEqual(row[1], float(line["Temperature"]))
            for i, n in enumerate(harmonics):
                delf, delg = row[2 + 2 * i], row[3 + 2 * i]
                self.assertAlmostEqual(delf, n * float(line[f"DeltaF{n}_n"]), delta=1e-9)
                self.assertEqual(delg, float(line[f"DeltaGamma{n}"]))

    def test_the_workbook_holds_the_combined_logs_numbers(self):
        exported = self.said(self.live, "Exported: ")
        self.assertEqual(len(exported), 1, self.live)
        self.assertTrue(exported[0].endswith("_overtones_rheoqcm.xlsx"))
        rows = read_xlsx(self.cwd / exported[0])
        log = self.combined(exported[0])
        self.assertEqual(len(log), 12)
        self.same_numbers(rows[0], rows[1:], log)

    def test_the_reanalysis_exports_csv_with_the_same_numbers(self):
        exported = self.said(self.again, "Exported: ")
        self.assertEqual(len(exported), 1, self.again)
        with open(self.cwd / exported[0], newline="", encoding="utf-8") as f:
            table = list(csv.reader(f))
        rows = [[float(v) for v in row] for row in table[1:]]
        self.same_numbers(table[0], rows, self.combined(exported[0]))

    def test_every_figure_as_png_svg_and_pdf_with_the_markers(self):
        if not WINDOWS:
            self.skipTest("a build without the windows draws no figures")
        for output, dpi in ((self.live, 192), (self.again, 150)):
            saved = self.said(output, "Plot saved: ")
            self.assertEqual(len(saved), 9, output)
            for name in ("frequency", "bandwidth", "temperature"):
                files = [self.cwd / p for p in saved if p.rsplit("_", 1)[1].startswith(name)]
                self.assertEqual(sorted(f.suffix for f in files), [".pdf", ".png", ".svg"])
                for f in files:
                    if f.suffix == ".png":
                        # 1000 x 560 screen pixels at the chosen resolution.
                        self.assertEqual(png_size(f), (int(1000 * dpi / 96 + 0.5),
                                                       int(560 * dpi / 96 + 0.5)))
                    elif f.suffix == ".svg":
                        texts = [t.text or "" for t in ElementTree.parse(f).iter()
                                 if t.tag.endswith("text")]
                        for marker in ("START", "buffer in", "injection 1", "STOP"):
                            self.assertIn(marker, texts, f)
                    else:
                        self.assertEqual(f.read_bytes()[:5], b"%PDF-")
                        if shutil.which("pdftoppm"):
                            subprocess.run(["pdftoppm", "-r", "30", "-png", str(f),
                                            str(f.with_suffix(""))], check=True)
                            self.assertGreater(png_size(str(f.with_suffix("")) + "-1.png")[0],
                                               100)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and sys.argv[1] in ("0", "1"):
        WINDOWS = sys.argv.pop(1) == "1"
    unittest.main()
