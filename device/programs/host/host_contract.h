// host_contract.h - the host map application's contract as the world
// around the tool keeps it: the two stand-in hosts (device/programs/host/
// and win32/host/), the runner (sim/) and the Wine driver (win32/drive/).
// Its executable's names, its window classes, its registry key and values,
// the ClearType key, its command line's options and how they match, the
// commands it is posted, and where its screen shows the read-outs, the
// bottom bar, the indicator, the zoom bar and the status window.
//
// Constants and pure functions over <windows.h> alone, so that it builds on
// the device (WCHAR is char16_t) and with mingw-w64 (wchar_t) alike;
// win32/wine/compare.py reads the `NAME = TEXT("...")` lines it needs
// straight from this file. The tool keeps its own knowledge of the host in
// src/host/host_ids.h; tests/app/host_contract_test.cpp holds the two
// against each other.
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_HOST_CONTRACT_H
#define VTALARM_DEVICE_PROGRAMS_HOST_HOST_CONTRACT_H

#include <windows.h>

#include <stddef.h>

namespace hostcontract {

// ---- the executable ----
// The host is "<folder>\VontraD<n>.exe" (any case) on the main store or a
// storage card; 10 is the version a run provides when it lists none.
constexpr const WCHAR* EXE_PREFIX = TEXT("VontraD");
constexpr const WCHAR* EXE_SUFFIX = TEXT(".exe");
constexpr const WCHAR* DEFAULT_EXE = TEXT("\\Program Files\\Tessarine\\VontraD10.exe");
constexpr int VERSION_FIRST = 8;
constexpr int VERSION_LAST = 11;
constexpr DWORD SMALL_EDITION_MAX_BYTES = 500000;  // executables up to this size are the small edition

namespace detail {
inline WCHAR lowerAscii(WCHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c - 'A' + 'a') : c; }
// True when the `length` units of `text` equal `word` (NUL-ended) in any
// case of their ASCII letters.
inline bool sameAscii(const WCHAR* text, size_t length, const WCHAR* word) {
  size_t i = 0;
  for (; i < length && word[i]; ++i)
    if (lowerAscii(text[i]) != lowerAscii(word[i])) return false;
  return i == length && !word[i];
}
inline size_t length(const WCHAR* word) {
  size_t n = 0;
  while (word[n]) ++n;
  return n;
}
}  // namespace detail

// True for the `length` units of a file name EXE_PREFIX <digits> EXE_SUFFIX,
// prefix and suffix in any case.
inline bool isHostFileName(const WCHAR* name, size_t length) {
  size_t prefix = detail::length(EXE_PREFIX), suffix = detail::length(EXE_SUFFIX);
  if (length <= prefix + suffix) return false;
  if (!detail::sameAscii(name, prefix, EXE_PREFIX) || !detail::sameAscii(name + length - suffix, suffix, EXE_SUFFIX))
    return false;
  for (size_t i = prefix; i < length - suffix; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// The <n> of a host file name (isHostFileName); 0 when it has too many
// digits to count.
inline unsigned long long hostFileVersion(const WCHAR* name, size_t length) {
  size_t prefix = detail::length(EXE_PREFIX), suffix = detail::length(EXE_SUFFIX);
  unsigned long long n = 0;
  for (size_t i = prefix; i + suffix < length; ++i) {
    if (n > ~0ULL / 10 - 10) return 0;
    n = n * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return n;
}

// ---- windows ----
constexpr const WCHAR* MAIN_CLASS = TEXT("Afx_VTD_MAINWND_");
constexpr const WCHAR* MAIN_TITLE = TEXT("Vontra Digital");
// Top-level windows owned by the main window, found by class.
constexpr const WCHAR* ZOOM_CLASS = TEXT("vtd3zoom");
constexpr const WCHAR* STATUS_CLASS = TEXT("vtd3status");

// ---- registry ----
// Under HKEY_CURRENT_USER: the map folder's value, the datum flag and the
// destination the host reads when it starts. The 8 stays whatever the
// version.
constexpr const WCHAR* REGISTRY_KEY = TEXT("Software\\Tessarine\\Vontra Digital\\VTD");
constexpr const WCHAR* REGISTRY_ROOT_KEY = TEXT("Software\\Tessarine");  // what a fresh device lacks
constexpr const WCHAR* MAP_VALUE = TEXT("MNAMV8");
constexpr const WCHAR* DATUM_VALUE = TEXT("LATWORLD");
constexpr const WCHAR* DEST_LAT_VALUE = TEXT("TLATV8");
constexpr const WCHAR* DEST_LON_VALUE = TEXT("TLONV8");
// Under HKEY_LOCAL_MACHINE: present, the platform smooths text, and the
// host's read-outs with it.
constexpr const WCHAR* CLEARTYPE_REGISTRY_KEY = TEXT("System\\GDI\\ClearType");

// ---- command line ----
// The custom information file first (in double quotes, or the first word),
// then "/NAME=value" options: the point to centre on and the map's angle.
constexpr const WCHAR* OPTION_LON = TEXT("M_LON");
constexpr const WCHAR* OPTION_LAT = TEXT("M_LAT");
constexpr const WCHAR* OPTION_ANGLE = TEXT("M_ANGLE");

// True when the `length` units of `text` name the option `name`. Options
// match in any case of their ASCII letters (/m_lon= is /M_LON=), as the
// platform's programs take their switches; the tool writes them upper case.
inline bool isOptionName(const WCHAR* text, size_t length, const WCHAR* name) {
  return detail::sameAscii(text, length, name);
}

// ---- commands posted to the main window (WM_COMMAND) ----
// The zoom steps the direction pad sends; the first edition has numbers of
// its own.
constexpr WPARAM CMD_LEFT_EDITION1 = 32820;
constexpr WPARAM CMD_LEFT_OTHER = 32803;
constexpr WPARAM CMD_RIGHT_EDITION1 = 32791;
constexpr WPARAM CMD_RIGHT_OTHER = 32802;

// ---- the screen ----
// Everything below is in pixels at scale 1 unless it says otherwise; the
// scale is 2 from SCALE2_WIDTH pixels of screen width on.
constexpr int SCALE2_WIDTH = 480;
constexpr int screenScale(int screenWidth) { return screenWidth >= SCALE2_WIDTH ? 2 : 1; }

// The read-outs: the top left corner of each one's first character cell,
// in screen pixels. Scale 2 has two layouts, "a" (the tool's read phase 0)
// and "b" (phase 1).
struct ReadoutPlaces {
  POINT lon;
  POINT lat;
  POINT reference;  // a pixel of the panel that the texts never cover
  RECT panel;       // the read-outs' flat background
};
constexpr ReadoutPlaces READOUTS_SCALE1{{35, 30}, {38, 42}, {35, 30}, {30, 27, 124, 53}};
constexpr ReadoutPlaces READOUTS_LAYOUT_A{{68, 60}, {72, 76}, {62, 60}, {56, 54, 248, 98}};
constexpr ReadoutPlaces READOUTS_LAYOUT_B{{68, 61}, {73, 79}, {62, 60}, {56, 54, 248, 98}};
constexpr const ReadoutPlaces& readoutPlaces(int scale, bool layoutB) {
  return scale == 1 ? READOUTS_SCALE1 : layoutB ? READOUTS_LAYOUT_B : READOUTS_LAYOUT_A;
}

// The strip along the top edge and the bar along the bottom edge, times
// the scale: the bar's top row (H - BAR_ROWS * s) is exactly black.
constexpr int TITLE_ROWS = 26;
constexpr int BAR_ROWS = 26;
// The fix indicator: the pixel (W - INDICATOR_RIGHT * s, INDICATOR_ROW * s),
// in a square reaching INDICATOR_HALF * s around it.
constexpr int INDICATOR_RIGHT = 20;
constexpr int INDICATOR_ROW = 31;
constexpr int INDICATOR_HALF = 2;

// The zoom bar's window where a run gives no rectangle: from ZOOM_LEFT * s
// to ZOOM_RIGHT * s left of the right edge, rows ZOOM_TOP * s to
// ZOOM_BOTTOM * s. Its knob is KNOB_ROWS tall and spans KNOB_HALF_WIDTH
// pixels either side of the column KNOB_COLUMN right of the bar's left edge,
// the column the tool scans.
constexpr int ZOOM_LEFT = 30;
constexpr int ZOOM_RIGHT = 10;
constexpr int ZOOM_TOP = 60;
constexpr int ZOOM_BOTTOM = 260;
constexpr int KNOB_ROWS = 6;
constexpr int KNOB_COLUMN = 10;
constexpr int KNOB_HALF_WIDTH = 5;
constexpr RECT defaultZoomRect(int screenWidth) {
  int s = screenScale(screenWidth);
  return RECT{screenWidth - ZOOM_LEFT * s, ZOOM_TOP * s, screenWidth - ZOOM_RIGHT * s, ZOOM_BOTTOM * s};
}

// The status window at scale 1 (times the scale at 2).
constexpr RECT STATUS_RECT{0, 26, 40, 42};
constexpr RECT statusRect(int scale) {
  return RECT{STATUS_RECT.left * scale, STATUS_RECT.top * scale, STATUS_RECT.right * scale,
              STATUS_RECT.bottom * scale};
}

}  // namespace hostcontract

#endif
