// host_protocol.h - what the driver and the Win32 stand-in host share: the
// message that makes the host read its state file again, and the names of
// the environment variables that point both at their files.
//
// The state file holds one "key value" line per setting, written whole by
// the driver: lon, lat (arc-milliseconds), indicator, bottomBar (0 or 1),
// layout (a or b), zoomBar (0 or 1), zoomRect (left top right bottom),
// knobRow, knobColour (a decimal colour value), closeDelay (milliseconds,
// -1: never). The host reads it at start and on HOST_RELOAD; knobRow is read
// only at start and when zoomRect changes, since taps move the knob.
#ifndef VTALARM_WIN32_HOST_PROTOCOL_H
#define VTALARM_WIN32_HOST_PROTOCOL_H

#include <windows.h>

#define HOST_RELOAD (WM_APP + 1)
#define HOST_STATE_VARIABLE L"VTALARM_HOST_STATE"
#define HOST_LOG_VARIABLE L"VTALARM_HOST_LOG"

#endif
