"""host_contract.py - the host's contract as the Wine tier needs it (window
classes, registry value names, the executable's name), read from the one
header that the stand-in hosts, the runner and the driver build with
(device/programs/host/host_contract.h), so that no second list is kept here.
"""
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "device", "programs", "host",
                      "host_contract.h")
TEXT_CONSTANT = re.compile(r'constexpr const WCHAR\* (\w+) = TEXT\("((?:[^"\\]|\\.)*)"\);')


def read_texts(path=HEADER):
    """The header's text constants, name to value, their C escapes undone."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    texts = {name: re.sub(r"\\(.)", r"\1", value) for name, value in TEXT_CONSTANT.findall(source)}
    if not texts:
        raise SystemExit(f"{path}: no text constants found")
    return texts


TEXTS = read_texts()
MAIN_CLASS = TEXTS["MAIN_CLASS"]
ZOOM_CLASS = TEXTS["ZOOM_CLASS"]
STATUS_CLASS = TEXTS["STATUS_CLASS"]
DESTINATION_NAMES = (TEXTS["DEST_LAT_VALUE"], TEXTS["DEST_LON_VALUE"])
DEFAULT_EXE = TEXTS["DEFAULT_EXE"]
# A host executable's file name at the end of a path, in any case.
HOST_FILE = re.compile(r"(?i)(^|[\\/])" + re.escape(TEXTS["EXE_PREFIX"]) + r"\d+" + re.escape(TEXTS["EXE_SUFFIX"]) + "$")
