// position_support.cpp - the mode table and the fixture's helpers.
#include "position_support.h"

#include "app/app_state.h"
#include "gdi/screen.h"
#include "kernel/registry.h"
#include "position/glyph_reader.h"
#include "programs/host/host.h"

namespace postest {

namespace {

// Rows must stay in order of number, since readMode finds them by index. At width 480, layout b
// goes with phase 1 and layout a with phase 0.
const ReadMode MODES[] = {
    {1, 240, 320, false, "a", 0}, {2, 240, 320, true, "a", 0}, {3, 480, 640, false, "b", 1},
    {4, 480, 640, true, "b", 1},  {5, 480, 640, false, "a", 0}, {6, 480, 640, true, "a", 0},
};

constexpr LONG CLEARTYPE_KEY_NOT_FOUND = 2;  // what RegOpenKeyExW gives for a missing key

}  // namespace

// n must be 1 to 6: mode 1 is row 0, mode 6 is row 5.
const ReadMode& readMode(int n) { return MODES[n - 1]; }

void PositionFixture::useMode(int n, int depth) {
  const ReadMode& m = readMode(n);
  makeDevice(m.width, m.height, depth);
  if (m.clearType) dev::registryCreateKey(HKEY_LOCAL_MACHINE, u"System\\GDI\\ClearType");
  host::hostState().layout = m.layout;
  // The reset comes before the assignments below, so it cannot undo the mode's values.
  resetAppState();
  AppState.scale = m.width < 480 ? 1 : 2;
  // The flag holds a registry result code, so 0 means the key exists.
  AppState.clearTypeKeyMissing = m.clearType ? 0 : CLEARTYPE_KEY_NOT_FOUND;
  AppState.readPhase = m.readPhase;
  AppState.screenWidth = m.width;
  AppState.screenHeight = m.height;
}

void PositionFixture::drawReadouts(const std::u16string& lon, const std::u16string& lat) {
  host::HostState& s = host::hostState();
  s.lonText = lon.empty() ? u" " : lon;  // a blank cell: nothing drawn
  s.latText = lat.empty() ? u" " : lat;
  host::paintReadouts();
}

LONG PositionFixture::readAt(int x, int y) {
  // readCoordinate is given no device context, only a position; the screen's is put in AppState
  // for it.
  AppState.targetDC = GetDC(nullptr);
  LONG value = readCoordinate(x, y);
  ReleaseDC(nullptr, AppState.targetDC);
  return value;
}

LONG PositionFixture::readLon() {
  if (AppState.scale == 1) return readAt(35, 30);
  // Phase 1 starts one row lower, at (68, 61).
  return readAt(68, 60 + AppState.readPhase);
}

LONG PositionFixture::readLat() {
  if (AppState.scale == 1) return readAt(38, 42);
  int p = AppState.readPhase;
  // Phase 0 gives (72, 76), phase 1 gives (73, 79).
  return readAt(72 + p, 76 + 3 * p);
}

uint64_t PositionFixture::pixelReads(const std::function<void()>& fn) {
  // The counter is cumulative, so the difference leaves out reads made before fn.
  uint64_t before = dev::getPixelCalls();
  fn();
  return dev::getPixelCalls() - before;
}

}  // namespace postest
