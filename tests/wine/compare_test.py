#!/usr/bin/env python3
"""compare_test.py SIM - the comparer of the Wine tier. Recorded Wine runs
(recorded/*.jsonl: the driver's, the host's and the tool's call log's
events) agree with the simulated device's runs of the same scenarios, and
stop agreeing when one side is made to behave wrongly: a keyboard hook the
device refuses, so that no key reaches the tool; a list box that never
tells its parent of a new selection; a tool that ends with exit code 42; a
banner painted once instead of its count; a track-log line ending in LF
alone. Then the rules by which each kind is compared, case by case.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "win32", "wine"))
import compare  # noqa: E402

SIM = None
SCENARIO = os.path.join(REPO, "scenarios", "wine", "key_option.json")
SELECTION = os.path.join(REPO, "scenarios", "wine", "datum_selection.json")


def simulate(scenario):
    """The simulated device's events for a scenario (a dict; its files are
    all generated), the track-log lines with their ends taken from the files
    the run wrote, as run_wine.py takes them."""
    with tempfile.TemporaryDirectory() as out:
        path = os.path.join(out, "scenario.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(scenario, f, ensure_ascii=False)
        events = os.path.join(out, "events.jsonl")
        subprocess.run([SIM, "run", path, "--events", events, "--out", os.path.join(out, "run")],
                       check=True, stdout=subprocess.DEVNULL)
        read = compare.read_events(events)
        compare.attach_line_ends(read, os.path.join(out, "run", "device"))
        return read


def ev(t, event, **fields):
    return dict(t=t, event=event, **fields)


def paint(t, text):
    """A paint of the banner's text as the desktop adaptation logs it."""
    return ev(t, "bannerPaint", text=text)


class RecordedWineRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SCENARIO, encoding="utf-8") as f:
            cls.scenario = json.load(f)
        cls.wine = compare.read_events(os.path.join(HERE, "recorded", "key_option.jsonl"))

    def test_the_faithful_device_agrees(self):
        self.assertEqual(compare.compare(self.scenario, simulate(self.scenario), self.wine), [])

    def test_a_device_whose_hook_never_sees_a_key_disagrees(self):
        wrong = json.loads(json.dumps(self.scenario))
        wrong["timeline"].insert(0, {"at": 0, "fault": {"call": "SetWindowsHookExW", "from": 1}})
        differences = compare.compare(wrong, simulate(wrong), self.wine)
        kinds = [kind for kind, _, _ in differences]
        self.assertIn("zoomTaps", kinds)
        self.assertIn("commands", kinds)
        zoom = next(d for d in differences if d[0] == "zoomTaps")
        self.assertEqual(zoom[1], [])  # the device's side: no tap at all
        self.assertEqual(len(zoom[2]), 6)  # Wine's: three taps, down and up
        text = compare.describe(differences)
        self.assertIn("simulated device:", text)
        self.assertIn("(none)", text)
        self.assertIn("vtd3zoom", text)


class SabotagedRuns(unittest.TestCase):
    """The world datum, three rows selected before Enter, the track log and a
    banner that stands for its whole countdown, recorded under Wine."""

    @classmethod
    def setUpClass(cls):
        with open(SELECTION, encoding="utf-8") as f:
            cls.scenario = json.load(f)
        cls.sim = simulate(cls.scenario)
        cls.wine = compare.read_events(os.path.join(HERE, "recorded", "datum_selection.jsonl"))

    def kinds(self, sim, wine):
        return [kind for kind, _, _ in compare.compare(self.scenario, sim, wine)]

    def test_the_faithful_device_agrees(self):
        self.assertEqual(self.kinds(self.sim, self.wine), [])

    def test_a_list_box_without_selection_notices_differs(self):
        # Without LBN_SELCHANGE a tap selects the row silently: the tool
        # writes no coordinates for the three selections.
        selects = [float(e["t"]) for e in self.sim if e.get("event") == "input" and e.get("input") == "select"]
        silent = [e for e in self.sim
                  if not (e.get("event") == "label" and e.get("control") == "coord" and float(e["t"]) in selects)]
        self.assertEqual(len(self.sim) - len(silent), 3)
        self.assertEqual(self.kinds(silent, self.wine), ["labels"])

    def test_a_non_zero_exit_during_teardown_differs(self):
        wine = [dict(e, code=42) if e.get("event") == "exit" else e for e in self.wine]
        self.assertEqual(self.kinds(self.sim, wine), ["exitCode"])

    def test_a_banner_painted_once_instead_of_its_count_differs(self):
        paints = [i for i, e in enumerate(self.wine) if e.get("event") == "bannerPaint" and e["text"] == "100m 東京タワー"]
        self.assertGreater(len(paints), 2)
        wine = [e for i, e in enumerate(self.wine) if i not in paints[1:]]
        self.assertEqual(self.kinds(self.sim, wine), ["bannerRepeats"])

    def test_a_track_line_with_lf_only_differs(self):
        lines = [i for i, e in enumerate(self.wine) if e.get("event") == "file"]
        wine = [dict(e, line=e["line"].replace("\r\n", "\n")) if i == lines[-1] else e for i, e in enumerate(self.wine)]
        differences = compare.compare(self.scenario, self.sim, wine)
        self.assertEqual([d[0] for d in differences], ["trackLog"])
        self.assertIn("<LF>", compare.describe(differences))


class Rules(unittest.TestCase):
    def test_kinds(self):
        # (what, simulated device's events, Wine's events, kinds that differ)
        post = lambda t, cls, msg, w, l: ev(t, "post", **{"class": cls, "message": msg, "wparam": w, "lparam": l})
        cases = [
            ("a banner painted again unchanged is one alert",
             [ev(1, "banner", text="10km A", style=0), ev(2, "banner", text="10km A", style=0)],
             [ev(1.3, "banner", text="10km A", style=0), paint(1, "10km A"), paint(2, "10km A")], []),
            ("another alert text differs",
             [ev(1, "banner", text="10km A", style=0)],
             [ev(1, "banner", text="5 km A", style=0), paint(1, "10km A")], ["alerts"]),
            ("an alert missing on Wine differs",
             [ev(1, "banner", text="10km A", style=0), ev(3, "banner", text="5 km A", style=0)],
             [ev(1, "banner", text="10km A", style=0), paint(1, "10km A"), paint(3, "5 km A")], ["alerts"]),
            ("a label overwritten at once is not seen by polling",
             [ev(0, "label", control="coord", text="*,*"), ev(0, "label", control="coord", text="******,******")],
             [ev(0.05, "label", control="coord", text="******,******")], []),
            ("a label written as the tool exits is not seen by polling",
             [ev(1, "label", control="coord", text="1,2"), ev(9, "exit", code=0)],
             [ev(1, "label", control="coord", text="1,2"), ev(8.95, "label", control="coord", text="******,******"),
              ev(9, "exit", code=0)], []),
            ("a position label missing on Wine differs",
             [ev(1, "label", control="coord", text="1,2"), ev(2, "label", control="coord", text="3,4")],
             [ev(1, "label", control="coord", text="1,2")], ["labels"]),
            ("the desktop's drive letter is not a difference",
             [ev(1, "label", control="file", text="\\My Documents\\a.rcm")],
             [ev(1, "label", control="file", text="C:\\My Documents\\a.rcm")], []),
            ("a focus notice after a task switch, written on one side only, differs",
             [ev(1, "label", control="coord", text="1,2"), ev(3, "input", input="foreground", program="tool")],
             [ev(1, "label", control="coord", text="1,2"), ev(3, "input", input="foreground", program="tool"),
              ev(3.01, "label", control="coord", text="******,******")], ["labels"]),
            ("a tap elsewhere on the bar differs",
             [post(1, "vtd3zoom", "WM_LBUTTONDOWN", 1, 5243090)],
             [post(1, "vtd3zoom", "WM_LBUTTONDOWN", 1, 4587730)], ["zoomTaps"]),
            ("another host command differs",
             [post(1, "Afx_VTD_MAINWND_", "WM_COMMAND", 32803, 0)],
             [post(1, "Afx_VTD_MAINWND_", "WM_COMMAND", 32820, 0)], ["commands"]),
            ("log lines differ in time only: the same; repeated ones count once",
             [ev(1, "file", path="\\L\\091218_103003.CSV", line="09/12/18,10:30:05,-,-,5,6\r\n")],
             [ev(1, "file", path="\\L\\261223_201500.CSV", line="26/12/23,20:15:02,-,-,5,6\r\n"),
              ev(1, "file", path="\\L\\261223_201500.CSV", line="26/12/23,20:15:03,-,-,5,6\r\n")], []),
            ("a log line with other coordinates differs",
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,6\r\n")],
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,7\r\n")], ["trackLog"]),
            ("a log line ending in LF alone differs",
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,6\r\n")],
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,6\n")], ["trackLog"]),
            ("a tick writing its line twice differs, though the lines repeat anyway",
             [ev(t, "file", path="\\L\\a.CSV", line=f"09/12/18,10:30:0{t},-,-,5,6\r\n") for t in (1, 2, 3)],
             [ev(9, "file", path="\\L\\a.CSV", line=f"09/12/18,10:30:0{t // 2},-,-,5,6\r\n") for t in range(2, 8)],
             ["trackLog"]),
            ("a line repeated once more or less is the ticks' phase",
             [ev(t, "file", path="\\L\\a.CSV", line=f"09/12/18,10:30:0{t},-,-,5,6\r\n") for t in (1, 2, 3)],
             [ev(9, "file", path="\\L\\a.CSV", line=f"09/12/18,10:30:0{t},-,-,5,6\r\n") for t in (1, 2)], []),
            ("the host started with another command line differs",
             [ev(1, "process", application="\\Program Files\\Tessarine\\VontraD10.exe", commandLine="\"\\a.rcm\"", ok=True)],
             [ev(1, "hostStart", exe="C:\\Program Files\\Tessarine\\VontraD10.exe", commandLine="\"C:\\a.rcm\" /M_LON=1",
                 TLATV8=None, TLONV8=None)], ["hostStarts"]),
            ("the host started from another executable differs (the card's, which cardname.txt names)",
             [ev(1, "process", application="\\Karte\\Program Files\\Tessarine\\VontraD11.exe", commandLine="\"\\a.rcm\"",
                 ok=True)],
             [ev(1, "hostStart", exe="C:\\Program Files\\Tessarine\\VontraD10.exe", commandLine="\"C:\\a.rcm\"",
                 TLATV8=None, TLONV8=None)], ["hostStarts"]),
            ("the destination the host finds must be the one the tool wrote",
             [ev(1, "registry", key="x", name="TLATV8", value=7), ev(1, "registry", key="x", name="TLONV8", value=8),
              ev(1, "process", application="\\P\\VontraD10.exe", commandLine="\"\\a.rcm\"", ok=True)],
             [ev(1, "hostStart", exe="C:\\P\\VontraD10.exe", commandLine="\"C:\\a.rcm\"", TLATV8=0, TLONV8=0)],
             ["hostStarts"]),
            ("the run's own start of the host is not the tool's",
             [ev(0, "hostStart", exe="\\P\\VontraD10.exe")],
             [ev(0, "hostStart", commandLine="\"C:\\P\\VontraD10.exe\"", TLATV8=None, TLONV8=None, startedBy="driver")],
             []),
            ("box texts with the log's name masked",
             [ev(1, "box", text="名:\n091218_103003.CSV", answer="ok")],
             [ev(1, "box", text="名:\n261223_201500.CSV", answer="ok")], []),
            ("another answer differs",
             [ev(1, "box", text="q", answer="yes")], [ev(1, "box", text="q", answer="no")], ["boxes"]),
            ("a tool that ends with another exit code differs",
             [ev(9, "exit", code=0)], [ev(9, "exit", code=42)], ["exitCode"]),
            ("the device's flag names and the desktop's flag bits are the same sound",
             [ev(1, "sound", path="\\Windows\\Alarm1.wav", flags="SND_ASYNC", module=None)],
             [ev(1, "sound", path="C:\\Windows\\Alarm1.wav", flags=1, module=None)], []),
            ("another sound, or one played synchronously, differs",
             [ev(1, "sound", path="\\Windows\\Alarm1.wav", flags="SND_ASYNC", module=None)],
             [ev(1, "sound", path="\\Windows\\Alarm1.wav", flags=0, module=None)], ["sounds"]),
            ("a check mark set on one side only differs",
             [ev(1, "menu", id=40011, checked=True, enabled=True)], [], ["menus"]),
            ("the list's rows before the file is read are passed over; other rows differ",
             [ev(1, "list", rows=["a,1,2"])], [ev(0.4, "list", rows=[]), ev(1.5, "list", rows=["a,1,2"])], []),
            ("a row missing on one side differs",
             [ev(1, "list", rows=["a,1,2", "b,3,4"])], [ev(1.5, "list", rows=["a,1,2"])], ["lists"]),
            ("a banner painted once instead of its count differs",
             [ev(t, "banner", text="100m A", style=0) for t in (5, 6, 7, 8, 9)],
             [ev(5.2, "banner", text="100m A", style=0), paint(5.2, "100m A")], ["bannerRepeats"]),
            ("a banner that a task switch cuts short is not counted",
             [ev(t, "banner", text="100m A", style=0) for t in (5, 6, 7)] + [ev(7.5, "input", input="foreground")],
             [ev(6.2, "banner", text="100m A", style=0), paint(6.2, "100m A"), paint(7.2, "100m A"),
              ev(7.5, "input", input="foreground")], []),
        ]
        for what, sim, wine, kinds in cases:
            with self.subTest(what):
                self.assertEqual([d[0] for d in compare.compare({}, sim, wine)], kinds)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print("usage: compare_test.py VTALARM_SIM", file=sys.stderr)
        sys.exit(2)
    SIM = sys.argv.pop(1)
    unittest.main()
