// host_ids.h - every identifier of the host map application that the tool
// relies on: install paths, command lines, registry key and values, window
// classes and command numbers, and the screen's fixed colours.
#ifndef VTALARM_HOST_HOST_IDS_H
#define VTALARM_HOST_HOST_IDS_H

#include <windows.h>

/* Executable: card folder and version, or main store and version. */
#define HOST_CARD_EXE_FORMAT TEXT("\\%s\\Program Files\\Tessarine\\VontraD%d.exe")
#define HOST_MAIN_EXE_FORMAT TEXT("\\Program Files\\Tessarine\\VontraD%d.exe")
#define HOST_VERSION_FIRST 8
#define HOST_VERSION_LAST 11
#define HOST_EDITION_SIZE_LIMIT 500000

/* Command lines: the custom information file, optionally a point. */
#define HOST_COMMAND_FILE_FORMAT TEXT("\"%s\"")
#define HOST_COMMAND_POINT_FORMAT TEXT("\"%s\" /M_LON=%d /M_LAT=%d /M_ANGLE=0")

/* Registry: never created by the tool. The number 8 in the value names is
 * fixed, whatever version was found. */
#define HOST_REGISTRY_KEY TEXT("Software\\Tessarine\\Vontra Digital\\VTD")
#define HOST_VALUE_NUMBER 8
#define HOST_MAP_VALUE_FORMAT TEXT("MNAMV%d")
#define HOST_DATUM_VALUE TEXT("LATWORLD")
#define HOST_DEST_LAT_FORMAT TEXT("TLATV%d")
#define HOST_DEST_LON_FORMAT TEXT("TLONV%d")

/* Windows, looked up by class name at each use. */
#define HOST_MAIN_CLASS TEXT("Afx_VTD_MAINWND_")
#define HOST_ZOOM_CLASS TEXT("vtd3zoom")
#define HOST_STATUS_CLASS TEXT("vtd3status")

/* Commands posted to the main window (WM_COMMAND), by edition. */
#define HOST_CMD_LEFT_EDITION1 32820
#define HOST_CMD_LEFT_OTHER 32803
#define HOST_CMD_RIGHT_EDITION1 32791
#define HOST_CMD_RIGHT_OTHER 32802

/* Screen colours the tool tests for. */
#define HOST_KNOB_WHITE 0xFFFFFF
#define HOST_KNOB_WHITE_565 0xF8FCF8
#define HOST_INDICATOR_ORANGE 0x0082FF
#define HOST_INDICATOR_ORANGE_565 0x0080F8

#endif
