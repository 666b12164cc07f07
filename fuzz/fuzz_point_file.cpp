// fuzz_point_file.cpp - the custom information file reader on arbitrary
// bytes: the input is the content of the file that loadPointFile reads
// into the point list. Besides the sanitizers, every row the reader adds
// is checked to be a point row the list's readers can use: at most 127
// units, one line, three fields whose coordinates lie inside the box.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "controls/controls.h"
#include "harness.h"
#include "kernel/storage.h"
#include "points/point_file.h"
#include "points/point_row.h"

namespace {

constexpr const char16_t* FILE_PATH = u"\\My Documents\\fuzz.rcm";

void fail(const char* what, const std::u16string& row) {
  std::fprintf(stderr, "point row %s: %s\n", what, dev::utf8(row).c_str());
  std::abort();
}

void checkRow(const std::u16string& row) {
  if (row.size() >= POINT_ROW_UNITS) fail("too long", row);
  if (row.find_first_of(u"\r\n") != std::u16string::npos) fail("holds a line break", row);
  PointFields fields;
  if (!splitPointRow(row.c_str(), &fields)) fail("does not split", row);
  if (fields.lon <= 440000000 || fields.lon >= 540000000) fail("longitude outside the box", row);
  if (fields.lat <= 72000000 || fields.lat >= 165000000) fail("latitude outside the box", row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::device();
  dev::writeDeviceFile(FILE_PATH, std::string(reinterpret_cast<const char*>(data), size));
  fuzzsupport::runAsProgram([] {
    fuzzsupport::makeToolWindow();
    wsprintfW(AppState.rcmPath, TEXT("%s"), FILE_PATH);
    loadPointFile();
    for (const std::u16string& row : dev::listRows(AppState.pointList)) checkRow(row);
    if (dev::staticText(AppState.fileLabel) != FILE_PATH) fail("file label", dev::staticText(AppState.fileLabel));
  });
  return 0;
}
