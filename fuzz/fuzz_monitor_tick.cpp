// fuzz_monitor_tick.cpp - whole monitor ticks on a host screen whose
// read-outs come from the input, with point rows from the input: the reads,
// the datum conversion, the key option switch, the coordinate label, the
// proximity pass, the banner and the track log line, twice per input so
// that the second pass compares with the first. The stand-in host is in
// front (its indicator lit, its bottom bar in place), so the tick reads the
// whole screen as it does on the device.
//
// Input: a control byte, the length of the rows in UTF-16 units (a byte),
// the rows (as in fuzz_point_row.cpp, split at zero units), then the
// screen: a glyph script of both read-outs (see screen_fill.h), or with
// control bit 3 a bitmap of the read-out area.
//   bit 0  the host shows world-datum coordinates ("LATWORLD" 1)
//   bit 1  no ClearType key (exact-black sampling)
//   bit 2  key option on
//   bit 3  the screen is a bitmap
//   bit 4  the track log on
//
// Besides the sanitizers: no text field of AppState loses its terminator,
// and every track log line written has the line's form.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/monitor_tick.h"
#include "harness.h"
#include "host_control/key_option.h"
#include "kernel/processes.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "programs/host/host.h"
#include "programs/host/host_contract.h"
#include "screen_fill.h"

namespace {

using hostcontract::DEFAULT_EXE;
constexpr const char16_t* LOG_FOLDER = u"\\Log\\";

// The host runs in front on the current device (started once per device,
// after the tool's windows, so that it is the foreground program).
void startHostOnce() {
  static const dev::Device* started = nullptr;
  if (started == &dev::device()) return;
  started = &dev::device();
  host::installHostProgram();
  host::configureHost({{"indicator", true}, {"bottomBar", true}, {"zoomBar", nullptr}});
  dev::writeDeviceFile(DEFAULT_EXE, "MZ");
  dev::makeDeviceFolder(LOG_FOLDER);
  dev::runProgram(DEFAULT_EXE);
}

// "dd/dd/dd,dd:dd:dd,-,-," then two decimal numbers joined by a comma.
bool isTrackLogLine(const std::string& line) {
  const std::string shape = "dd/dd/dd,dd:dd:dd,-,-,";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  size_t at = shape.size();
  for (int field = 0; field < 2; ++field) {
    if (field == 1 && (at >= line.size() || line[at++] != ',')) return false;
    if (at < line.size() && line[at] == '-') ++at;
    size_t digits = at;
    while (at < line.size() && isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at == digits) return false;
  }
  return at == line.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::Device& d = fuzzsupport::device();
  fuzzsupport::InputReader in(data, size);
  uint8_t control = in.byte();
  size_t rowUnits = in.byte();
  std::u16string rowText;
  for (size_t i = 0; i < rowUnits; ++i) rowText.push_back(static_cast<char16_t>(in.byte() | in.byte() << 8));
  const uint8_t* screen = in.rest();
  size_t screenSize = in.restSize();
  dev::registrySetDword(HKEY_CURRENT_USER, hostcontract::REGISTRY_KEY, hostcontract::DATUM_VALUE, (control & 0x01) ? 1 : 0);
  fuzzsupport::runAsProgram([&] {
    fuzzsupport::makeToolWindow();
    startHostOnce();
    for (size_t start = 0; start <= rowText.size();) {
      size_t end = rowText.find(u'\0', start);
      if (end == std::u16string::npos) end = rowText.size();
      std::u16string row = rowText.substr(start, end - start);
      SendMessageW(AppState.pointList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
      start = end + 1;
    }
    AppState.clearTypeKeyMissing = (control & 0x02) ? ERROR_FILE_NOT_FOUND : 0;
    AppState.keyOptionEnabled = (control & 0x04) ? 1 : 0;
    AppState.trackLogEnabled = (control & 0x10) ? 1 : 0;
    wcscpy(AppState.logFolder, LOG_FOLDER);
    wcscpy(AppState.trackLogName, TEXT("091218_103005.CSV"));
    fuzzsupport::clearReadoutAreas();
    if (control & 0x08) {
      fuzzsupport::fillBitmap(fuzzsupport::READOUT_AREAS[0], screen, screenSize, 0);
    } else {
      size_t at = fuzzsupport::drawGlyphScript(screen, screenSize, 0, fuzzsupport::lonOrigin(), 0);
      fuzzsupport::drawGlyphScript(screen, screenSize, at, fuzzsupport::latOrigin(), 0);
    }
    monitorTick();
    monitorTick();
    fuzzsupport::checkAppStateTexts();
    // The next input starts from a fresh AppState: no hook may stay behind.
    if (AppState.keyHook) removeKeyHook();
  });
  for (const dev::Json& e : d.events) {
    if (e["event"] != "file") continue;
    std::string line = e["line"].get<std::string>();
    if (!isTrackLogLine(line)) {
      std::fprintf(stderr, "track log line of the wrong form: %s\n", line.c_str());
      std::abort();
    }
  }
  return 0;
}
