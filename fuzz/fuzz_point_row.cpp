// fuzz_point_row.cpp - point-list rows of any text, as every reader of the
// list parses them: splitPointRow itself, the selected row in the
// coordinate label (showSelectedCoordinates) and in the question box
// (offerSelectedPoint, answered by the scripted user's default), and the
// proximity pass (evaluateProximity, twice, from two positions) with the
// banner it starts.
//
// Input: the row to select (a byte, counted modulo the rows plus one, the
// last meaning no selection), a byte whose bit 0 asks for the question box
// (which repaints the list, so it is left out of most inputs), two positions of two 32-bit numbers each, then the rows
// as UTF-16 text, one row per run of units between zero units.
//
// Besides the sanitizers: a row that splits gives number fields that are
// decimal numbers and the values _wtol makes of them, and no text field of
// AppState loses its terminator.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alarm/banner.h"
#include "alarm/proximity.h"
#include "app/app_state.h"
#include "harness.h"
#include "points/point_row.h"
#include "points/selection.h"

namespace {

void fail(const char* what, const std::u16string& row) {
  std::fprintf(stderr, "%s: %s\n", what, dev::utf8(row).c_str());
  std::abort();
}

bool isNumberText(const WCHAR* text) {
  int i = text[0] == '-' ? 1 : 0;
  if (text[i] == 0) return false;
  for (; text[i]; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

void checkSplit(const std::u16string& row) {
  PointFields fields;
  PointRowParts parts;
  int complete = splitPointRow(reinterpret_cast<const WCHAR*>(row.c_str()), &fields);
  // The proximity pass's split in place must agree wherever the row has no
  // terminator inside it (a list row never has).
  if (row.find(u'\0') == std::u16string::npos) {
    int found = findPointRowParts(reinterpret_cast<const WCHAR*>(row.c_str()), static_cast<int>(row.size()), &parts);
    if (found != complete) fail("the two splits disagree", row);
    // The name field holds what a list row can (a longer row is cut).
    size_t kept = std::min<size_t>(static_cast<size_t>(parts.nameLength), POINT_ROW_UNITS - 1);
    if (found && (parts.lon != fields.lon || parts.lat != fields.lat ||
                  row.compare(0, kept, reinterpret_cast<const char16_t*>(fields.name)) != 0))
      fail("the two splits give different fields", row);
  }
  if (!complete) return;
  if (!isNumberText(fields.lonText) || !isNumberText(fields.latText)) fail("split gives a field that is no number", row);
  if (fields.lon != _wtol(fields.lonText) || fields.lat != _wtol(fields.latText)) fail("split value differs", row);
}

// A coordinate within about half a degree of `base`.
LONG near(LONG base, LONG offset) {
  int64_t value = static_cast<int64_t>(base) + static_cast<int16_t>(offset & 0xFFFF) * 16;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

std::vector<std::u16string> rowsOf(const std::u16string& units) {
  std::vector<std::u16string> rows;
  size_t start = 0;
  while (start <= units.size()) {
    size_t end = units.find(u'\0', start);
    if (end == std::u16string::npos) end = units.size();
    rows.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::device();
  fuzzsupport::InputReader in(data, size);
  uint8_t selection = in.byte();
  uint8_t flags = in.byte();
  LONG lon1 = static_cast<LONG>(in.word()), lat1 = static_cast<LONG>(in.word());
  LONG lon2 = static_cast<LONG>(in.word()), lat2 = static_cast<LONG>(in.word());
  std::vector<std::u16string> rows = rowsOf(fuzzsupport::unitsOf(in.rest(), in.restSize()));
  for (const std::u16string& row : rows) checkSplit(row);
  PointFields first;
  if ((flags & 0x02) && splitPointRow(reinterpret_cast<const WCHAR*>(rows[0].c_str()), &first)) {
    lon1 = near(first.lon, lon1);
    lat1 = near(first.lat, lat1);
    lon2 = near(first.lon, lon2);
    lat2 = near(first.lat, lat2);
  }
  fuzzsupport::runAsProgram([&] {
    fuzzsupport::makeToolWindow();
    for (const std::u16string& row : rows)
      SendMessageW(AppState.pointList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    int selected = selection % static_cast<int>(rows.size() + 1);
    SendMessageW(AppState.pointList, LB_SETCURSEL, selected == static_cast<int>(rows.size()) ? -1 : selected, 0);
    showSelectedCoordinates();
    if (flags & 0x01) offerSelectedPoint();
    AppState.targetWindow = nullptr;
    AppState.targetDC = GetDC(nullptr);
    AppState.currentLon = lon1;
    AppState.currentLat = lat1;
    evaluateProximity();
    drawAlertBanner();
    AppState.currentLon = lon2;
    AppState.currentLat = lat2;
    evaluateProximity();
    drawAlertBanner();
    ReleaseDC(nullptr, AppState.targetDC);
    fuzzsupport::checkAppStateTexts();
  });
  return 0;
}
