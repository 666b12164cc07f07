#!/usr/bin/env python3
"""compare_test.py SIM - the comparer of the Wine tier. A recorded Wine run
of the key-option scenario (recorded/key_option.jsonl: the driver's and the
host's events) agrees with the simulated device's run of the same scenario,
and stops agreeing when the device is made to behave wrongly: a keyboard
hook the device refuses, so that no key reaches the tool. Then the rules by
which each kind is compared, case by case.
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


def simulate(scenario):
    """The simulated device's events for a scenario (a dict; its files are all generated)."""
    with tempfile.TemporaryDirectory() as out:
        path = os.path.join(out, "scenario.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(scenario, f, ensure_ascii=False)
        events = os.path.join(out, "events.jsonl")
        subprocess.run([SIM, "run", path, "--events", events, "--out", os.path.join(out, "run")],
                       check=True, stdout=subprocess.DEVNULL)
        return compare.read_events(events)


def ev(t, event, **fields):
    return dict(t=t, event=event, **fields)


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


class Rules(unittest.TestCase):
    def test_kinds(self):
        # (what, simulated device's events, Wine's events, kinds that differ)
        post = lambda t, cls, msg, w, l: ev(t, "post", **{"class": cls, "message": msg, "wparam": w, "lparam": l})
        cases = [
            ("a banner painted again unchanged counts once",
             [ev(1, "banner", text="10km A", style=0), ev(2, "banner", text="10km A", style=0)],
             [ev(1.3, "banner", text="10km A", style=0)], []),
            ("another alert text differs",
             [ev(1, "banner", text="10km A", style=0)], [ev(1, "banner", text="5 km A", style=0)], ["alerts"]),
            ("an alert missing on Wine differs",
             [ev(1, "banner", text="10km A", style=0), ev(3, "banner", text="5 km A", style=0)],
             [ev(1, "banner", text="10km A", style=0)], ["alerts"]),
            ("a label overwritten at once is not seen by polling",
             [ev(0, "label", control="coord", text="*,*"), ev(0, "label", control="coord", text="******,******")],
             [ev(0.05, "label", control="coord", text="******,******")], []),
            ("a position label missing on Wine differs",
             [ev(1, "label", control="coord", text="1,2"), ev(2, "label", control="coord", text="3,4")],
             [ev(1, "label", control="coord", text="1,2")], ["labels"]),
            ("the desktop's drive letter is not a difference",
             [ev(1, "label", control="file", text="\\My Documents\\a.rcm")],
             [ev(1, "label", control="file", text="C:\\My Documents\\a.rcm")], []),
            ("a focus notice right after a task switch is passed over on either side",
             [ev(1, "label", control="coord", text="1,2"), ev(3, "input", input="foreground", program="tool")],
             [ev(1, "label", control="coord", text="1,2"), ev(3, "input", input="foreground", program="tool"),
              ev(3.01, "label", control="coord", text="******,******")], []),
            ("a tap elsewhere on the bar differs",
             [post(1, "vtd3zoom", "WM_LBUTTONDOWN", 1, 5243090)],
             [post(1, "vtd3zoom", "WM_LBUTTONDOWN", 1, 4587730)], ["zoomTaps"]),
            ("another host command differs",
             [post(1, "Afx_VTD_MAINWND_", "WM_COMMAND", 32803, 0)],
             [post(1, "Afx_VTD_MAINWND_", "WM_COMMAND", 32820, 0)], ["commands"]),
            ("log lines differ in time only: the same; repeated ones count once",
             [ev(1, "file", path="\\L\\091218_103003.CSV", line="09/12/18,10:30:05,-,-,5,6")],
             [ev(1, "file", path="\\L\\261223_201500.CSV", line="26/12/23,20:15:02,-,-,5,6\r\n"),
              ev(1, "file", path="\\L\\261223_201500.CSV", line="26/12/23,20:15:03,-,-,5,6\r\n")], []),
            ("a log line with other coordinates differs",
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,6")],
             [ev(1, "file", path="\\L\\a.CSV", line="09/12/18,10:30:05,-,-,5,7")], ["trackLog"]),
            ("the host started with another command line differs",
             [ev(1, "process", application="\\Program Files\\Tessarine\\VontraD10.exe", commandLine="\"\\a.rcm\"", ok=True)],
             [ev(1, "hostStart", commandLine="\"C:\\a.rcm\" /M_LON=1", TLATV8=None, TLONV8=None)], ["hostStarts"]),
            ("the destination the host finds must be the one the tool wrote",
             [ev(1, "registry", key="x", name="TLATV8", value=7), ev(1, "registry", key="x", name="TLONV8", value=8),
              ev(1, "process", application="\\P\\VontraD10.exe", commandLine="\"\\a.rcm\"", ok=True)],
             [ev(1, "hostStart", commandLine="\"C:\\a.rcm\"", TLATV8=0, TLONV8=0)], ["hostStarts"]),
            ("the run's own start of the host is not the tool's",
             [ev(0, "hostStart", exe="\\P\\VontraD10.exe")],
             [ev(0, "hostStart", commandLine="\"C:\\P\\VontraD10.exe\"", TLATV8=None, TLONV8=None, startedBy="driver")],
             []),
            ("box texts with the log's name masked",
             [ev(1, "box", text="名:\n091218_103003.CSV", answer="ok")],
             [ev(1, "box", text="名:\n261223_201500.CSV", answer="ok")], []),
            ("another answer differs",
             [ev(1, "box", text="q", answer="yes")], [ev(1, "box", text="q", answer="no")], ["boxes"]),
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
