"""compare.py - one scenario, two platforms: the simulated device's events
against those recorded under Wine (the driver's and the Win32 host's).

Only what both can observe is compared, kind by kind, each as an ordered
sequence:
  alerts     banners: (text, style), a banner painted again unchanged
             counting once
  labels     per label control, its texts in order; a text held for less
             than SETTLE_S seconds (the start-up texts the window creation
             overwrites at once, or one the tool writes as it exits) is
             passed over, as polling cannot see it;
             every other text counts, those the point list's focus notices
             make the tool write included (docs/wine.md)
  zoomTaps   posts to the zoom bar (message, wparam, lparam)
  commands   posts to the host's main window and its status window
  trackLog   track-log lines with the date and time masked and their line
             ends shown ("<CR LF>", "<LF>", "<no line end>"), a line repeated
             (one a tick while the position stands) counting once; and how
             often each is repeated, which may differ by REPEAT_SLACK (the
             ticks' phase in real time) but not more: a tick that writes its
             line twice doubles it
  hostStarts the tool's starts of the host: the executable and command line with the
             destination values (TLATV8, TLONV8) the host finds at its start
             (the run's own start of the host is not the tool's doing)
  boxes      message box texts (log file names masked) and answers
  exitCode   the tool's exit code
  sounds     the sounds the tool plays: path and flags, in order
  menus      changes of the menu items' check marks and greying, in order
  keys       the keys the tool sends with keybd_event (key, flags)
  programStarts  the tool's starts of programs other than the host
             (application and command line)
  lists      the point list's rows, each time they change (a leading empty
             list, before the file is read, passed over)
  bannerRepeats  how many times each banner is painted: a run of paints of
             one text, a paint a tick, ends when the next paint is more than
             BANNER_GAP_S away; a run that another banner, a task switch, a
             box, a start of the host or the end cuts short (within
             BANNER_GAP_S of its last paint) counts as "cut short", its
             length being a matter of real-time phase
The Wine side's sounds, menus, keys, program starts and banner paints are written by the tool's
desktop adaptation (win32/desktop/call_log.cpp).
Texts are compared after making desktop paths device paths: a leading
drive "C:" is dropped.
"""
import itertools
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_contract  # noqa: E402

SETTLE_S = 0.25
KINDS = ("alerts", "labels", "zoomTaps", "commands", "trackLog", "hostStarts", "boxes", "exitCode", "sounds",
         "menus", "keys", "programStarts", "lists", "bannerRepeats")
BANNER_GAP_S = 1.5
REPEAT_SLACK = 1
SOUND_FLAGS = ((0x0001, "SND_ASYNC"), (0x0002, "SND_NODEFAULT"), (0x20000, "SND_FILENAME"))
LINE_ENDS = {"\r\n": "<CR LF>", "\n": "<LF>", "\r": "<CR>", "": "<no line end>"}
HOST_CLASS = host_contract.MAIN_CLASS
DESTINATION_NAMES = host_contract.DESTINATION_NAMES
LOG_NAME = re.compile(r"\d{6}_\d{6}\.CSV")
LOG_TIME = re.compile(r"^-?\d+/\d{2}/\d{2},\d{2}:\d{2}:\d{2},")
HOST_EXE = host_contract.HOST_FILE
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


def settled_labels(events):
    # The tool's exit ends the last text's hold, as the next text would.
    exits = [float(e.get("t", 0)) for e in events if e.get("event") == "exit"]
    by_control = {}
    for e in events:
        if e.get("event") != "label":
            continue
        by_control.setdefault(str(e.get("control")), []).append((float(e.get("t", 0)), device_path(e.get("text", ""))))
    out = {}
    for control, seen in sorted(by_control.items()):
        kept = []
        for i, (t, text) in enumerate(seen):
            held = seen[i + 1][0] - t if i + 1 < len(seen) else (exits[-1] - t if exits else None)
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
        elif kind == "process" and e.get("ok") and HOST_EXE.search(e.get("application", "")):
            starts.append((device_path(e.get("application", "")), device_path(e.get("commandLine", "")),
                           *(values.get(name) for name in DESTINATION_NAMES)))
    return starts


def wine_host_starts(events):
    return [(device_path(e.get("exe", "")), device_path(e.get("commandLine", "")), *(e.get(n) for n in DESTINATION_NAMES))
            for e in events if e.get("event") == "hostStart" and "commandLine" in e and e.get("startedBy") != "driver"]


def track_lines(events):
    lines = []
    for e in events:
        if e.get("event") != "file" or not e.get("path", "").upper().endswith(".CSV"):
            continue
        line = e.get("line", "")
        body = line.rstrip("\r\n")
        lines.append(LOG_TIME.sub("<time>,", body) + " " + LINE_ENDS.get(line[len(body):], repr(line[len(body):])))
    runs = [(line, len(list(group))) for line, group in itertools.groupby(lines)]
    return {"lines": [line for line, _ in runs], "repeats": [n for _, n in runs]}


def tracks_agree(a, b):
    """The same lines, and each line repeated as often within REPEAT_SLACK."""
    return a["lines"] == b["lines"] and all(abs(x - y) <= REPEAT_SLACK for x, y in zip(a["repeats"], b["repeats"]))


def attach_line_ends(events, device_root):
    """The simulated device's `file` events hold a line without its end; the
    ends are taken from the files themselves, under device_root (the run's
    device folder), line by line in the order the events wrote them."""
    ends = {}
    for e in events:
        if e.get("event") != "file":
            continue
        path = e.get("path", "")
        if path not in ends:
            try:
                with open(os.path.join(device_root, *[p for p in path.split("\\") if p]), "rb") as f:
                    ends[path] = [l[len(l.rstrip(b"\r\n")):].decode() for l in f.read().splitlines(keepends=True)]
            except OSError:
                ends[path] = []
        if ends[path]:
            e["line"] = e.get("line", "") + ends[path].pop(0)


def sound_flags(flags):
    if isinstance(flags, str):
        return flags
    names = [name for bit, name in SOUND_FLAGS if flags & bit]
    rest = flags & ~sum(bit for bit, _ in SOUND_FLAGS)
    if rest:
        names.append(f"0x{rest:X}")
    return "|".join(names) or "SND_SYNC"


def exit_code(events):
    codes = [e.get("code") for e in events if e.get("event") == "exit"]
    return codes[-1:] if codes else []


def list_changes(events):
    rows = dedupe([tuple(e.get("rows", [])) for e in events if e.get("event") == "list"])
    return rows[1:] if rows and not rows[0] else rows


def disturbances(events):
    """When something may stop the tool painting a banner: a task switch, a
    box or the dialog, a start of the host, the end of the run."""
    times = []
    for e in events:
        kind = e.get("event")
        if kind in ("input", "process", "hostStart", "exit", "processExit") or kind in ("box", "dialog"):
            if kind == "input" and e.get("input") not in ("foreground", "command", "enter", "doubleTap"):
                continue
            times.append(float(e.get("opened", e.get("t", 0))))
    return sorted(times)


def banner_repeats(events, kind):
    paints = [(float(e.get("t", 0)), e.get("text")) for e in events if e.get("event") == kind]
    stops = disturbances(events)
    runs = []  # [text, count, time of the last paint]
    for t, text in paints:
        if runs and runs[-1][0] == text and t - runs[-1][2] <= BANNER_GAP_S:
            runs[-1][1] += 1
            runs[-1][2] = t
        else:
            runs.append([text, 1, t])
    out = []
    for i, (text, count, last) in enumerate(runs):
        cut = any(last <= s <= last + BANNER_GAP_S for s in stops)
        if i + 1 < len(runs):
            first_of_next = next((t for t, _ in paints if t > last), None)
            cut = cut or (first_of_next is not None and first_of_next - last <= BANNER_GAP_S)
        out.append((text, "cut short" if cut else count))
    return out


def extract(events, host_starts, paint_event):
    """The compared sequences of one platform's events."""
    return {
        "alerts": dedupe([(e.get("text"), e.get("style")) for e in events if e.get("event") == "banner"]),
        "labels": settled_labels(events),
        "zoomTaps": posts_to(events, {host_contract.ZOOM_CLASS}),
        "commands": posts_to(events, {HOST_CLASS, host_contract.STATUS_CLASS}),
        "trackLog": track_lines(events),
        "hostStarts": host_starts,
        "boxes": [(LOG_NAME.sub("<log>.CSV", e.get("text", "")), e.get("answer"))
                  for e in events if e.get("event") == "box"],
        "exitCode": exit_code(events),
        "sounds": [(device_path(e.get("path", "")), sound_flags(e.get("flags", 0)))
                   for e in events if e.get("event") == "sound"],
        "menus": [(e.get("id"), e.get("checked"), e.get("enabled")) for e in events if e.get("event") == "menu"],
        "keys": [(e.get("vk"), e.get("flags")) for e in events if e.get("event") == "keybd"],
        "programStarts": [(device_path(e.get("application", "")), device_path(e.get("commandLine", "")))
                          for e in events if e.get("event") == "process"
                          and not HOST_EXE.search(e.get("application", ""))],
        "lists": list_changes(events),
        "bannerRepeats": banner_repeats(events, paint_event),
    }


def initial_destinations(scenario):
    values = {}
    for r in scenario.get("device", {}).get("registry", []):
        if r.get("name") in DESTINATION_NAMES and "dword" in r:
            values[r["name"]] = r["dword"]
    return values


def compare(scenario, sim_events, wine_events):
    """The differences: a list of (kind, simulated side, Wine side)."""
    sim = extract(sim_events, sim_host_starts(sim_events, initial_destinations(scenario)), "banner")
    wine = extract(wine_events, wine_host_starts(wine_events), "bannerPaint")
    agree = {"trackLog": tracks_agree}
    return [(kind, sim[kind], wine[kind]) for kind in KINDS
            if not agree.get(kind, lambda a, b: a == b)(sim[kind], wine[kind])]


def counts(sim_events, scenario):
    sim = extract(sim_events, sim_host_starts(sim_events, initial_destinations(scenario)), "banner")
    n = {k: len(v) for k, v in sim.items()}
    n["labels"] = sum(len(v) for v in sim["labels"].values())
    n["trackLog"] = len(sim["trackLog"]["lines"])
    n["exitCode"] = 0  # always there; not worth a count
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
