#!/usr/bin/env python3
"""run_wine.py - plays scenarios on the simulated device and under Wine and
compares the two (compare.py), after the conformance tables
(conform.exe) have run under Wine. One Xvfb server and one Wine prefix serve
the whole run; each scenario then gets a Wine virtual desktop of its
screen size, the tool, the stand-in host and the driver installed on the
prefix's drive C:, and the files its `device.files` lists, taken from the
simulated device's run of the same scenario.

usage: run_wine.py --sim SIM --win32 BUILD --out DIR SCENARIO...
Prints one line per scenario; exits 1 when any differs, 2 on a set-up
problem. Everything Wine prints goes to files in DIR.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import host_contract  # noqa: E402

PREFIX_TIMEOUT_S = 120
RUN_MARGIN_S = 60
CONFORMANCE_TIMEOUT_S = 120
TOOL_PATH = "\\Program Files\\vtalarm\\vtalarm.exe"
HOST_PATH = host_contract.DEFAULT_EXE
HOST_SIZE = 600_000  # the large edition, as the simulated device's default host
HOST_FILE = host_contract.HOST_FILE
FONT_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"
JAPANESE_FONT = "IPAGothic"


PRINTING = threading.Lock()


def say(text):
    """One result, whole, though the lanes finish in any order."""
    with PRINTING:
        print(text, flush=True)


class SetupError(Exception):
    pass


class LostRun(SetupError):
    """A Wine run that never got going: it did not end, or the driver wrote nothing at all."""


class Wine:
    def __init__(self, out, lane=0):
        self.out = out
        self.lane = lane
        self.prefix = os.path.join(out, "prefix" if lane == 0 else f"prefix{lane}")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8", WINEARCH="win64")
        self.xvfb = None

    def log(self, name):
        return open(os.path.join(self.out, name), "ab")

    def start_display(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=self.log(f"xvfb{self.lane or ''}.log"),
                                     stderr=subprocess.STDOUT)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                c = r.read(1)
                if not c:
                    raise SetupError(f"Xvfb did not start (see xvfb{self.lane or ''}.log)")
                number += c
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def run(self, args, timeout, logname):
        with self.log(logname) as log:
            return subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode

    def make_prefix(self):
        if self.run(["wineboot", "-i"], PREFIX_TIMEOUT_S, "wine-prefix.log") != 0:
            raise SetupError("wineboot failed (see wine-prefix.log)")
        self.run(["wine", "reg", "add", FONT_KEY, "/v", "MS Shell Dlg", "/d", JAPANESE_FONT, "/f"], 60, "wine-prefix.log")
        self.run(["wine", "reg", "add", FONT_KEY, "/v", "MS Shell Dlg 2", "/d", JAPANESE_FONT, "/f"], 60, "wine-prefix.log")
        self.stop_server()

    def copy_prefix(self, other):
        """This lane's prefix as a copy of another lane's, made and stopped."""
        if os.path.isdir(self.prefix):
            shutil.rmtree(self.prefix)
        shutil.copytree(other.prefix, self.prefix, symlinks=True)

    def stop_server(self):
        log = f"wineserver{self.lane or ''}.log"
        self.run(["wineserver", "-k"], 30, log)
        self.run(["wineserver", "-w"], 30, log)

    def drive_c(self, device_path=""):
        return os.path.join(self.prefix, "drive_c", *[p for p in device_path.split("\\") if p])

    def close(self):
        try:
            self.stop_server()
        finally:
            if self.xvfb:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(10)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()


def copy_padded(source, target, size):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    # Bytes after the image are not loaded; they give the file its edition.
    if os.path.getsize(target) < size:
        with open(target, "ab") as f:
            f.write(b"\0" * (size - os.path.getsize(target)))


def bmp_to_png(bmp, png):
    """A 24-bit bottom-up BMP as written by the driver, saved as PNG."""
    import struct
    import zlib
    with open(bmp, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) & ~3
    raw = b""
    for y in range(height):
        line = data[offset + (height - 1 - y) * row: offset + (height - 1 - y) * row + width * 3]
        rgb = bytearray(len(line))
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::3], line[1::3], line[0::3]
        raw += b"\0" + bytes(rgb)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def play(wine, args, scenario_path, number):
    name = os.path.splitext(os.path.basename(scenario_path))[0]
    work = os.path.join(args.out, name)
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    with open(scenario_path, encoding="utf-8") as f:
        scenario = json.load(f)
    device = scenario.get("device", {})
    screen = device.get("screen", {"width": 240, "height": 320})

    # The simulated device's run, which also makes the scenario's files.
    sim_events = os.path.join(work, "sim.jsonl")
    with open(os.path.join(work, "sim.log"), "wb") as log:
        if subprocess.run([args.sim, "run", scenario_path, "--events", sim_events, "--out", os.path.join(work, "sim")],
                          stdout=log, stderr=subprocess.STDOUT).returncode != 0:
            raise SetupError(f"{scenario_path}: the simulated run failed (see {work}/sim.log)")
    sim = compare.read_events(sim_events)
    compare.attach_line_ends(sim, os.path.join(work, "sim", "device"))
    with open(os.path.join(work, "banners.txt"), "w", encoding="utf-8") as f:
        for text in dict.fromkeys(e["text"] for e in sim if e.get("event") == "banner"):
            f.write(text + "\n")

    # The drive: the programs, then the scenario's files, fresh each time.
    drive = wine.drive_c()
    before = set(os.listdir(drive))
    copy_padded(os.path.join(args.win32, "vtalarm.exe"), wine.drive_c(device.get("toolPath", TOOL_PATH)), 0)
    # The host at every path the scenario lists for one (else the main
    # store's); its size gives its edition, below 500,000 bytes the small one.
    hosts = [f for f in device.get("files", []) if HOST_FILE.search(f.get("path", ""))]
    for entry in hosts or [{"path": HOST_PATH}]:
        copy_padded(os.path.join(args.win32, "VontraD10.exe"), wine.drive_c(entry["path"]), entry.get("size", HOST_SIZE))
    for entry in device.get("files", []):
        if entry in hosts:
            continue
        source = os.path.join(work, "sim", "device", *[p for p in entry["path"].split("\\") if p])
        target = wine.drive_c(entry["path"])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)

    wine_events = os.path.join(work, "wine.jsonl")
    host_log = os.path.join(work, "host.jsonl")
    call_log = os.path.join(work, "calls.jsonl")
    open(host_log, "wb").close()
    open(call_log, "wb").close()
    wine.env["VTALARM_CALL_LOG"] = windows_path(call_log)
    wine.env["VTALARM_AC_LINE"] = windows_path(os.path.join(work, "ac-line.txt"))
    wine.env["VTALARM_HOST_STATE"] = windows_path(os.path.join(work, "host-state.txt"))
    wine.env["VTALARM_HOST_LOG"] = windows_path(host_log)
    desktop = f"/desktop=vta{number},{screen['width']}x{screen['height']}"
    try:
        wine.run(["wine", "explorer", desktop, windows_path(os.path.join(args.win32, "vtdrive.exe")),
                  windows_path(scenario_path), windows_path(wine_events), windows_path(os.path.join(work, "banners.txt")),
                  windows_path(work)], float(scenario.get("end", 0)) + RUN_MARGIN_S, f"{name}.wine.log")
    except subprocess.TimeoutExpired:
        raise LostRun(f"{scenario_path}: the Wine run did not end (see {work})") from None
    finally:
        wine.stop_server()
        for entry in set(os.listdir(drive)) - before:
            path = os.path.join(drive, entry)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        for folder in (os.path.dirname(wine.drive_c(TOOL_PATH)), os.path.dirname(wine.drive_c(HOST_PATH))):
            shutil.rmtree(folder, ignore_errors=True)

    for shot in os.listdir(work):
        if shot.endswith(".bmp"):
            bmp_to_png(os.path.join(work, shot), os.path.join(work, shot[:-4] + ".png"))
            os.remove(os.path.join(work, shot))
    if not os.path.exists(wine_events):
        raise LostRun(f"{scenario_path}: the driver wrote no events (see {work}/{name}.wine.log)")
    recorded = compare.read_events(wine_events) + compare.read_events(host_log) + compare.read_events(call_log)
    problems = [e["message"] for e in recorded if e.get("event") == "driverError"]
    differences = compare.compare(scenario, sim, recorded)
    n = compare.counts(sim, scenario)
    summary = ", ".join(f"{n[k]} {k}" for k in compare.KINDS if n[k])
    if problems or differences:
        say(f"FAIL {name}: " + "; ".join(problems + [f"{d[0]} differ" for d in differences])
            + ("\n" + compare.describe(differences) if differences else ""))
        return False
    say(f"ok   {name}: Wine agrees with the simulated device ({summary})")
    return True


def conformance(wine, args):
    """The conformance tables of tests/conformance/ under Wine (conform.exe): the
    same checks the device's suite runs, with the device's known differences
    holding here. One line, and the failing cases' reports."""
    report = os.path.join(args.out, "conformance.txt")
    if os.path.exists(report):
        os.remove(report)
    try:
        code = wine.run(["wine", "explorer", "/desktop=conform,240x320",
                         windows_path(os.path.join(args.win32, "conform.exe")), windows_path(report)],
                        CONFORMANCE_TIMEOUT_S, "conformance.wine.log")
    except subprocess.TimeoutExpired:
        raise SetupError("the conformance tables did not end under Wine (see conformance.wine.log)") from None
    finally:
        wine.stop_server()
    if not os.path.exists(report):
        raise SetupError("conform.exe wrote no report (see conformance.wine.log)")
    with open(report, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    cases = [line for line in lines if line[:5] in ("ok   ", "FAIL ")]
    failed = [line[5:] for line in cases if line.startswith("FAIL")]
    if failed or code != 0:
        say(f"FAIL conformance: {', '.join(failed) or f'exit code {code}'} (report: {report})\n"
            + "\n".join(line for line in lines if "FAIL" in line or line.startswith("      ") or "expected:" in line
                        or "got:" in line))
        return False
    say(f"ok   conformance: the device's tables hold under Wine ({len(cases)} cases)")
    return True


def main():
    p = argparse.ArgumentParser(description="plays scenarios on the simulated device and under Wine, and compares them")
    p.add_argument("--sim", required=True, help="the vtalarm-sim executable")
    p.add_argument("--win32", required=True, help="the folder of vtalarm.exe, VontraD10.exe, vtdrive.exe and conform.exe")
    p.add_argument("--out", required=True, help="a folder for the runs (made when missing)")
    p.add_argument("--lanes", type=int, default=2, help="scenarios played at once, each lane on its own display and prefix")
    p.add_argument("scenarios", nargs="+")
    args = p.parse_args()
    for exe in ("vtalarm.exe", "VontraD10.exe", "vtdrive.exe", "conform.exe"):
        if not os.path.isfile(os.path.join(args.win32, exe)):
            print(f"run_wine: {os.path.join(args.win32, exe)} is missing (build win32/ first)", file=sys.stderr)
            return 2
    for s in args.scenarios:
        if not os.path.isfile(s):
            print(f"run_wine: {s}: no such scenario file", file=sys.stderr)
            return 2
    os.makedirs(args.out, exist_ok=True)
    out = os.path.abspath(args.out)
    # Lanes: each its own Xvfb server and Wine prefix (a copy of the first),
    # playing the scenarios in turn; the tool mostly waits in real time, so
    # two lanes halve the tier's time even on two cores.
    lanes = [Wine(out, lane) for lane in range(max(1, min(args.lanes, len(args.scenarios))))]
    results = {}
    pending = list(enumerate(args.scenarios))
    taking = threading.Lock()

    def lane_loop(wine):
        while True:
            with taking:
                if not pending:
                    return
                i, s = pending.pop(0)
            try:
                results[i] = play(wine, args, os.path.abspath(s), i)
            except LostRun as e:
                # Now and then Wine loses a whole run before the driver starts
                # (an empty log, no events). Such a run says nothing about the
                # tool, so it is played once more, on a desktop of its own,
                # before it counts; a run that plays but differs is never retried.
                say(f"run_wine: {e}; playing it once more")
                try:
                    results[i] = play(wine, args, os.path.abspath(s), len(args.scenarios) + i)
                except SetupError as again:
                    results[i] = again
            except SetupError as e:
                results[i] = e

    try:
        for wine in lanes:
            wine.start_display()
        # A fresh prefix each run, made once for all its scenarios.
        if os.path.isdir(lanes[0].prefix):
            shutil.rmtree(lanes[0].prefix)
        lanes[0].make_prefix()
        for wine in lanes[1:]:
            wine.copy_prefix(lanes[0])
        ok = conformance(lanes[0], args)
        threads = [threading.Thread(target=lane_loop, args=(wine,)) for wine in lanes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        problems = [r for r in results.values() if isinstance(r, SetupError)]
        if problems:
            raise problems[0]
        ok = ok and all(results.get(i) is True for i in range(len(args.scenarios)))
    except SetupError as e:
        print(f"run_wine: {e}", file=sys.stderr)
        return 2
    finally:
        for wine in lanes:
            wine.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
