"""compare.py - one scenario, two platforms: the simulated device's events
against those recorded under Wine (the driver's and the Win32 host's).

Only what both can observe is compared, kind by kind, each as an ordered
sequence:
  alerts     banners: (text, style), a banner painted again unchanged
             counting once
  labels     per label control, its texts in order; a text held for less
             than SETTLE_S seconds (the start-up texts the window creation
             overwrites at once) is passed over, as polling cannot see it;
             so are, on both sides, the texts of a selection ("******,******"
             or a row's coordinates) written within FOCUS_WINDOW_S after the
             tool's window may have been activated (a task switch, a box or
             the file dialog closing): the point list tells its parent of
             focus changes on Windows, and the tool writes the label for
             every notice of the list
             (docs/wine.md)
  zoomTaps   posts to the zoom bar (message, wparam, lparam)
  commands   posts to the host's main window and its status window
  trackLog   track-log lines with the date and time masked, repeated lines
             (one a tick while the position stands) counting once
  hostStarts the tool's starts of the host: command lines with the
             destination values TLATV8 and TLONV8 the host finds at its start
             (the run's own start of the host is not the tool's doing)
  boxes      message box texts (log file names masked) and answers
Texts are compared after making desktop paths device paths: a leading
drive "C:" is dropped.
"""
import json
import re

SETTLE_S = 0.25
FOCUS_WINDOW_S = 0.3
NO_SELECTION = "******,******"
KINDS = ("alerts", "labels", "zoomTaps", "commands", "trackLog", "hostStarts", "boxes")
HOST_CLASS = "Afx_VTD_MAINWND_"
DESTINATION_NAMES = ("TLATV8", "TLONV8")
LOG_NAME = re.compile(r"\d{6}_\d{6}\.CSV")
LOG_TIME = re.compile(r"^-?\d+/\d{2}/\d{2},\d{2}:\d{2}:\d{2},")
DRIVE = re.compile(r"(?i)(^|[\" ])C:(\\)")


def read_events(path):
    """The events of a JSON Lines file, in order; a bad line names the file and line."""
    events = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError as e:
                raise ValueError(f"{path}:{number}: not JSON: {e}") from None
    return events


def device_path(text):
    return DRIVE.sub(r"\1\2", text)


def dedupe(items):
    out = []
    for item in items:
        if not out or out[-1] != item:
            out.append(item)
    return out


def activation_times(events):
    """When the tool's window may have gained the focus: a task switch, a
    box or the file dialog closing. (A box opening takes it away, and the
    list's notice then shows the row the box asks about, the text already
    there.) The simulated device writes a box when it opens, with the delay
    of its answer; the driver when it answers."""
    times = []
    for e in events:
        kind = e.get("event")
        if kind == "input" and e.get("input") == "foreground":
            times.append(float(e["t"]))
        elif kind in ("box", "dialog"):
            times.append(float(e["t"]) + (float(e.get("after", 0)) if "opened" not in e else 0))
    return times


def near_activation(t, activations):
    return any(0 <= t - a <= FOCUS_WINDOW_S for a in activations)


def selection_texts(events):
    """The texts the coordinate label shows for a selection: none, or a row's coordinates."""
    texts = {NO_SELECTION}
    for e in events:
        if e.get("event") == "list":
            texts.update(row.rsplit(",", 2)[-2] + "," + row.rsplit(",", 2)[-1] for row in e.get("rows", []) if row.count(",") >= 2)
    return texts


def settled_labels(events, selections):
    by_control = {}
    activations = activation_times(events)
    for e in events:
        if e.get("event") != "label":
            continue
        if e.get("control") == "coord" and e.get("text") in selections and near_activation(float(e["t"]), activations):
            continue
        by_control.setdefault(str(e.get("control")), []).append((float(e.get("t", 0)), device_path(e.get("text", ""))))
    out = {}
    for control, seen in sorted(by_control.items()):
        kept = []
        for i, (t, text) in enumerate(seen):
            held = seen[i + 1][0] - t if i + 1 < len(seen) else None
            if held is not None and held < SETTLE_S:
                continue
            kept.append(text)
        out[control] = dedupe(kept)
    return out


def posts_to(events, classes):
    return [(e["class"], e["message"], int(e["wparam"]), int(e["lparam"]))
            for e in events if e.get("event") == "post" and e.get("class") in classes]


def sim_host_starts(events, initial_registry):
    values = dict(initial_registry)
    starts = []
    for e in events:
        kind = e.get("event")
        if kind == "registry" and e.get("name") in DESTINATION_NAMES:
            values[e["name"]] = e.get("value")
        elif kind == "process" and e.get("ok") and re.search(r"(?i)vontrad\d+\.exe$", e.get("application", "")):
            starts.append((device_path(e.get("commandLine", "")), values.get("TLATV8"), values.get("TLONV8")))
    return starts


def wine_host_starts(events):
    return [(device_path(e.get("commandLine", "")), e.get("TLATV8"), e.get("TLONV8"))
            for e in events if e.get("event") == "hostStart" and "commandLine" in e and e.get("startedBy") != "driver"]


def track_lines(events):
    lines = [LOG_TIME.sub("<time>,", e.get("line", "").rstrip("\r\n"))
             for e in events if e.get("event") == "file" and e.get("path", "").upper().endswith(".CSV")]
    return dedupe(lines)


def extract(events, host_starts, selections):
    """The compared sequences of one platform's events."""
    return {
        "alerts": dedupe([(e.get("text"), e.get("style")) for e in events if e.get("event") == "banner"]),
        "labels": settled_labels(events, selections),
        "zoomTaps": posts_to(events, {"vtd3zoom"}),
        "commands": posts_to(events, {HOST_CLASS, "vtd3status"}),
        "trackLog": track_lines(events),
        "hostStarts": host_starts,
        "boxes": [(LOG_NAME.sub("<log>.CSV", e.get("text", "")), e.get("answer"))
                  for e in events if e.get("event") == "box"],
    }


def initial_destinations(scenario):
    values = {}
    for r in scenario.get("device", {}).get("registry", []):
        if r.get("name") in DESTINATION_NAMES and "dword" in r:
            values[r["name"]] = r["dword"]
    return values


def compare(scenario, sim_events, wine_events):
    """The differences: a list of (kind, simulated side, Wine side)."""
    selections = selection_texts(sim_events)
    sim = extract(sim_events, sim_host_starts(sim_events, initial_destinations(scenario)), selections)
    wine = extract(wine_events, wine_host_starts(wine_events), selections)
    return [(kind, sim[kind], wine[kind]) for kind in KINDS if sim[kind] != wine[kind]]


def counts(sim_events, scenario):
    sim = extract(sim_events, sim_host_starts(sim_events, initial_destinations(scenario)), selection_texts(sim_events))
    n = {k: len(v) for k, v in sim.items()}
    n["labels"] = sum(len(v) for v in sim["labels"].values())
    return n


def describe(differences):
    """Both sides of every difference, one item a line."""
    out = []
    for kind, sim, wine in differences:
        out.append(f"  {kind} differ:")
        for side, value in (("simulated device", sim), ("Wine", wine)):
            out.append(f"    {side}:")
            items = [f"{k}: {v}" for k, v in value.items()] if isinstance(value, dict) else value
            out.extend(f"      {item}" for item in items) if items else out.append("      (none)")
    return "\n".join(out)
