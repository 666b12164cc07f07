// screen_probes_test.cpp - the bottom-bar and indicator probes: their
// results and exactly how many pixels they read, at both scales, on the
// host's own screen and on hand-painted edge cases.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "gdi/screen.h"
#include "position/screen_probes.h"
#include "position_support.h"
#include "programs/host/host.h"

namespace {

class ProbeTest : public postest::PositionFixture, public ::testing::WithParamInterface<int> {
 protected:
  // Scale 1 (mode 1's device) or scale 2 (mode 5's), the host's screen
  // painted with its bottom bar in place.
  void SetUp() override { setUpScreen(16); }
  void setUpScreen(int depth) {
    if (dc) ReleaseDC(nullptr, dc);
    useMode(GetParam() == 1 ? 1 : 5, depth);
    s = AppState.scale;
    h = AppState.screenHeight;
    w = AppState.screenWidth;
    host::paintHostScreen();
    dc = GetDC(nullptr);
    AppState.targetDC = dc;
  }
  void TearDown() override {
    ReleaseDC(nullptr, dc);
    PositionFixture::TearDown();
  }
  int barMissing(uint64_t* reads) {
    int result = 0;
    *reads = pixelReads([&] { result = bottomBarMissing(); });
    return result;
  }
  int s = 1, h = 0, w = 0;
  HDC dc = nullptr;
};

TEST_P(ProbeTest, bottomBarOfTheHostIsInPlace) {
  uint64_t reads;
  EXPECT_EQ(barMissing(&reads), 0);
  EXPECT_EQ(reads, 8u);
}

// Hand-set values one step from black, white or orange exist only on a
// 24-bit screen; the 16-bit one stores them reduced (see below).
TEST_P(ProbeTest, bottomBarDecidesAtTheFirstTellingPixel) {
  setUpScreen(24);
  struct Case {
    const char* what;
    int column;        // times the scale
    int rowsUp;        // above the bottom edge, times the scale
    COLORREF colour;
    int missing;
    uint64_t reads;
  } cases[] = {
      {"edge row dark grey at 20", 20, 26, RGB(8, 8, 8), 1, 1},
      {"edge row dark grey at 100", 100, 26, RGB(8, 8, 8), 1, 4},
      {"edge row dark grey at 150", 150, 26, 0x010000, 1, 5},
      {"inner row white at 20", 20, 25, 0xFFFFFF, 1, 6},
      {"inner row white at 70 only", 70, 25, 0xFFFFFF, 1, 8},
      {"inner row nearly white", 40, 25, 0xFFFFFE, 0, 8},
      {"a column between the probes", 30, 26, 0xFFFFFF, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::paintHostScreen();
    // At scale 2 the inner row is the second row below the edge row.
    int row = c.rowsUp == 26 ? h - 26 * s : h - 25 * s;
    dev::setScreenPixel(c.column * s, row, c.colour);
    uint64_t reads;
    EXPECT_EQ(barMissing(&reads), c.missing);
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_P(ProbeTest, noBarMeansMissingAfterOneRead) {
  host::hostState().bottomBar = false;
  host::paintHostScreen();
  uint64_t reads;
  EXPECT_EQ(barMissing(&reads), 1);
  EXPECT_EQ(reads, 1u);
}

// A window's DC that ends above the edge row gives CLR_INVALID there.
TEST_P(ProbeTest, deviceContextShortOfTheEdgeRowMeansMissing) {
  int result = -1;
  uint64_t reads = 0;
  runNative([&] {
    HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, w, h / 2, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNA);
    HDC windowDc = GetDC(window);
    AppState.targetDC = windowDc;
    reads = pixelReads([&] { result = bottomBarMissing(); });
    ReleaseDC(window, windowDc);
    return 0;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(reads, 1u);
}

// The probes go by the size of the last resize, not by the DC's.
TEST_P(ProbeTest, positionsComeFromTheRecordedScreenSize) {
  AppState.screenHeight = h - 40 * s;
  uint64_t reads;
  EXPECT_EQ(barMissing(&reads), 1);  // the map, where the bar would be
  dev::fillScreenRect(RECT{0, AppState.screenHeight - 26 * s, w, AppState.screenHeight - 26 * s + 1}, 0);
  EXPECT_EQ(barMissing(&reads), 0);
  EXPECT_EQ(reads, 8u);
}

TEST_P(ProbeTest, indicatorAcceptsTwoExactOranges) {
  setUpScreen(24);
  struct Case {
    COLORREF colour;
    bool lit;
  } cases[] = {
      {0x0082FF, true},  {0x0080F8, true},  {0x0082FE, false}, {0x0083FF, false},
      {0x0080F9, false}, {0x0081F8, false}, {0x1082FF, false}, {0x000000, false},
  };
  int x = w - 20 * s, y = 31 * s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    dev::setScreenPixel(x, y, c.colour);
    bool lit = false;
    EXPECT_EQ(pixelReads([&] { lit = indicatorLit(); }), 1u);
    EXPECT_EQ(lit, c.lit);
  }
}

// On the 16-bit screen a white painted over the inner row reads 0xF8FCF8
// and still counts as white; any orange that reduces to 0x0080F8 is lit.
TEST_P(ProbeTest, sixteenBitScreenGivesTheReducedWhiteAndOrange) {
  int x = w - 20 * s, y = 31 * s;
  for (COLORREF orange : {0x0082FFu, 0x0081FCu, 0x0080F8u}) {
    dev::setScreenPixel(x, y, orange);
    EXPECT_EQ(GetPixel(dc, x, y), 0x0080F8u);
    EXPECT_TRUE(indicatorLit()) << orange;
  }
  host::paintHostScreen();
  dev::setScreenPixel(40 * s, h - 25 * s, 0xFFFFFF);
  EXPECT_EQ(GetPixel(dc, 40 * s, h - 25 * s), 0xF8FCF8u);
  uint64_t reads;
  EXPECT_EQ(barMissing(&reads), 1);
  EXPECT_EQ(reads, 7u);
}

TEST_P(ProbeTest, hostIndicatorIsLitOnlyWithAFix) {
  EXPECT_FALSE(indicatorLit());
  host::hostState().indicator = true;
  host::paintHostScreen();
  EXPECT_TRUE(indicatorLit());
  AppState.screenWidth = w - 10;  // the recorded width moves the probe off the indicator
  EXPECT_FALSE(indicatorLit());
  AppState.screenWidth = w + 100;  // off the screen: CLR_INVALID
  EXPECT_FALSE(indicatorLit());
}

INSTANTIATE_TEST_SUITE_P(Scales, ProbeTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "scale" + std::to_string(i.param); });

}  // namespace
