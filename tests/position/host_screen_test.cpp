// host_screen_test.cpp - the stand-in host as the tool sees it: its file
// names, its read-out texts, its main window in front from the start, and
// the screen it paints at both scales (only while in front).
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_state.h"
#include "gdi/screen.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "position_support.h"
#include "position/screen_probes.h"
#include "programs/host/host.h"

namespace {

TEST(HostNames, matchesVersionedExecutablesInAnyCase) {
  struct {
    const char16_t* name;
    bool host;
  } cases[] = {
      {u"VontraD10.exe", true}, {u"vontrad8.EXE", true},   {u"VONTRAD123.Exe", true},
      {u"VontraD.exe", false},  {u"VontraD1x.exe", false}, {u"VontraD10.exe.bak", false},
      {u"XVontraD10.exe", false}, {u"VontraD10.ex", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::isHostFileName(c.name), c.host) << dev::utf8(c.name);
}

TEST(HostReadouts, textsOfPositionsAndBack) {
  struct {
    LONG arcMs;
    const char16_t* text;
  } cases[] = {
      {503068860, u"139°44′28.86"}, {128482120, u"35°41′22.12"}, {126000000, u"35°00′00.00"},
      {36000000, u"10°00′00.00"},   {503068869, u"139°44′28.86"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::readoutText(c.arcMs), c.text) << c.arcMs;
  EXPECT_EQ(host::readoutText(-36000000), u"-10°00′00.00");
  EXPECT_EQ(host::readoutValue(u"139°44′28.86"), 503068860);
  EXPECT_EQ(host::readoutValue(u"35°41′22.123"), 128483230);  // digits after "." count as hundredths
  for (const char16_t* bad : {u"13944′28.86", u"5°41′22.12", u"1234°41′22.12", u"35°41′22", u"35°41′22.12x",
                              u"596°31′23.65", u"", u"35°′22.12"}) {
    EXPECT_FALSE(host::readoutValue(bad)) << dev::utf8(bad);
    EXPECT_FALSE(host::readoutValue(dev::utf8(bad))) << dev::utf8(bad);
  }
  EXPECT_EQ(host::readoutValue(u"596°31′23.64"), 2147483640);
  // A scenario's or a track's UTF-8 text reads as its UTF-16 does; a sign
  // in another encoding or cut short is no read-out.
  for (const char16_t* good : {u"139°44′28.86", u"35°41′22.123", u"596°31′23.64"})
    EXPECT_EQ(host::readoutValue(dev::utf8(good)), host::readoutValue(good)) << dev::utf8(good);
  const std::string degree = "\xC2\xB0", prime = "\xE2\x80\xB2";
  for (const std::string& bad : {"139\xB0" "44" + prime + "28.86", "139" + degree + "44\xE2\x80" "28.86",
                                 "139" + degree + "44'28.86", "139" + degree + "44" + prime + "28.86\xC2"})
    EXPECT_FALSE(host::readoutValue(bad)) << bad;
}

class HostProgramTest : public postest::PositionFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    useMode(GetParam());
    host::installHostProgram();
    dev::writeDeviceFile(EXE, "MZ");
    host::hostState().lonText = u"139°44′28.86";
    host::hostState().latText = u"35°41′22.12";
  }
  static constexpr const char16_t* EXE = u"\\Program Files\\Tessarine\\VontraD9.exe";
  int s() const { return AppState.scale; }
};

TEST_P(HostProgramTest, startsInFrontAndPaintsTheWholeScreen) {
  runNative([&] {
    EXPECT_TRUE(CreateProcessW(EXE, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    Sleep(10);  // the host paints while the caller waits
    return 0;
  });
  HWND main = FindWindowW(u"Afx_VTD_MAINWND_", nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetForegroundWindow(), main);
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, AppState.screenWidth);
  EXPECT_EQ(r.bottom - r.top, AppState.screenHeight);
  int w = AppState.screenWidth, h = AppState.screenHeight;
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(dev::screenPixel(x, h - 26 * s()), 0u) << x;
    for (int y = h - 26 * s() + 1; y < h; ++y) ASSERT_NE(dev::screenPixel(x, y), 0xFFFFFFu) << x << "," << y;
  }
  EXPECT_EQ(dev::screenPixel(w - 20 * s(), 31 * s()), 0x808080u);
  EXPECT_EQ(readLon(), 503068860);
  EXPECT_EQ(readLat(), 128482120);
}

// Black, white and the indicator's orange belong to the read-outs, the
// bottom bar, the zoom bar's knob and the indicator only.
TEST_P(HostProgramTest, reservedColoursAppearOnlyWhereTheyMean) {
  host::HostState& hs = host::hostState();
  hs.bottomBar = false;
  hs.indicator = true;
  runNative([&] {
    CreateProcessW(EXE, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    Sleep(10);
    return 0;
  });
  host::ReadoutLayout l = host::readoutLayout();
  RECT knob = hs.zoomBar.rect;
  int w = AppState.screenWidth, h = AppState.screenHeight, ix = w - 20 * s(), iy = 31 * s();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      COLORREF c = dev::screenPixel(x, y);
      bool inPanel = x >= l.panel.left && x < l.panel.right && y >= l.panel.top && y < l.panel.bottom;
      bool inBar = x >= knob.left - 10 && x < knob.right + 10 && y >= knob.top && y < knob.bottom;
      bool nearIndicator = std::abs(x - ix) <= 2 * s() && std::abs(y - iy) <= 2 * s();
      if (c == 0) {
        ASSERT_TRUE(inPanel) << x << "," << y;
      } else if (c == 0xFFFFFF || c == 0xF8FCF8) {
        ASSERT_TRUE(inBar) << x << "," << y;
      } else if (c == 0x0082FF || c == 0x0080F8) {
        ASSERT_TRUE(nearIndicator) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(dev::screenPixel(ix, iy), 0x0080F8u);  // 0x0082FF on a 16-bit screen
  EXPECT_EQ(dev::screenPixel(l.reference.x, l.reference.y), dev::screenPixel(l.panel.left, l.panel.top));
}

// On the 16-bit screen the tool's colour tests meet the colours as the host
// really leaves them: the lit indicator reads 0x0080F8, the bar's edge
// black, a white row 0xF8FCF8, and the read-outs (black ink, or ClearType
// ink against the panel's reference pixel) read as before.
TEST_P(HostProgramTest, toolsColourTestsPassOnTheHostsPaintingAtSixteenBits) {
  host::hostState().indicator = true;
  runNative([&] {
    CreateProcessW(EXE, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    Sleep(10);
    return 0;
  });
  int w = AppState.screenWidth, h = AppState.screenHeight;
  HDC dc = GetDC(nullptr);
  AppState.targetDC = dc;
  EXPECT_EQ(GetPixel(dc, w - 20 * s(), 31 * s()), 0x0080F8u);
  EXPECT_TRUE(indicatorLit());
  host::hostState().indicator = false;
  host::repaintHost();
  EXPECT_FALSE(indicatorLit());
  EXPECT_EQ(bottomBarMissing(), 0);
  // Something white over the bar's inner row, painted as any program paints.
  RECT inner{0, h - 25 * s(), w, h - 25 * s() + 1};
  FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 20 * s(), h - 25 * s()), 0xF8FCF8u);
  EXPECT_EQ(bottomBarMissing(), 1);
  EXPECT_EQ(readLon(), 503068860);
  EXPECT_EQ(readLat(), 128482120);
  ReleaseDC(nullptr, dc);
}

// Behind another program's window the host does not paint (there is no
// compositor); it repaints when it comes back to the front.
TEST_P(HostProgramTest, paintsOnlyWhileInFront) {
  runNative([&] {
    CreateProcessW(EXE, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    Sleep(10);
    HWND mine = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Sleep(10);
    EXPECT_EQ(GetForegroundWindow(), mine);
    host::setHostPosition(503000000, 128000000);
    host::repaintHost();
    EXPECT_EQ(readLon(), 503068860);  // still the old read-out
    SetForegroundWindow(host::hostState().mainWindow);
    Sleep(10);
    EXPECT_EQ(readLon(), 503000000);
    host::setHostPosition(503000010, 128000000);
    EXPECT_EQ(readLon(), 503000010);  // in front: the read-outs follow at once
    return 0;
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, HostProgramTest, ::testing::Values(1, 2, 3, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return "mode" + std::to_string(i.param); });

}  // namespace
