// banner_test.cpp - the alert banner on the pixels of the screen: both
// scales and both styles, the text cut at its box, the device context left
// as it was, no object leaked, the countdown with and without the host's
// bottom bar, and the `banner` event the device reports for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm/banner.h"
#include "app/app_state.h"
#include "device_fixture.h"
#include "gdi/screen.h"
#include "gdi/text.h"

namespace {

const COLORREF BACKDROP = RGB(128, 128, 128);
const COLORREF PEN_COLOUR = RGB(0, 160, 0);

class BannerTest : public testsupport::DeviceFixture {
 protected:
  // The tool's state as the monitor tick leaves it before the banner step:
  // the screen DC, the size and scale, the host's bottom bar in place.
  void prepare(int width, int height, const std::u16string& text, bool bottomBar = true) {
    resetAppState();
    AppState.scale = width < 480 ? 1 : 2;
    AppState.screenWidth = width;
    AppState.screenHeight = height;
    text.copy(AppState.alertText, text.size());
    AppState.alertText[text.size()] = 0;
    dev::clearScreen(BACKDROP);
    if (bottomBar) paintBottomBar();
    AppState.targetDC = GetDC(nullptr);
  }
  static void paintBottomBar() {
    int s = AppState.scale;
    dev::fillScreenRect(RECT{0, AppState.screenHeight - 26 * s, AppState.screenWidth, AppState.screenHeight},
                        RGB(0, 0, 0));
  }
  static std::vector<COLORREF> screen() {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < dev::screenHeight(); ++y)
      for (int x = 0; x < dev::screenWidth(); ++x) pixels.push_back(dev::screenPixel(x, y));
    return pixels;
  }
  static int inkInside(const RECT& r, COLORREF ink) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dev::screenPixel(x, y) == dev::screenColour(ink);
    return n;
  }
};

// Each look painted by the banner equals the same picture made by hand:
// outline in the selected pen, fill, and the text drawn at cell height
// 20 x scale from the box's top left corner, clipped to the box.
TEST_F(BannerTest, rectangleTextBoxAndColoursAtBothScales) {
  struct Look {
    const char* what;
    int width, height;
    std::u16string text;
    int style;
    RECT rect, box;
    COLORREF fill, ink;
  } looks[] = {
      {"scale 1 plain", 240, 320, u"500m Tower", 0, {20, 248, 220, 277}, {30, 253, 210, 273}, 0xFFFFFF, 0x000000},
      {"scale 1 !!", 240, 320, u"450m Gate!!", 1, {20, 215, 220, 244}, {30, 220, 210, 240}, 0x0000FF, 0xFFFFFF},
      {"scale 2 plain", 480, 640, u"500m Tower", 0, {40, 496, 440, 554}, {60, 506, 420, 546}, 0xFFFFFF, 0x000000},
      {"scale 2 !!!", 480, 640, u"600m Pass!!!", 1, {40, 430, 440, 488}, {60, 440, 420, 480}, 0x0000FF, 0xFFFFFF},
      {"text cut at the box", 240, 320, u"1 km " + std::u16string(58, u'W'), 0, {20, 248, 220, 277},
       {30, 253, 210, 273}, 0xFFFFFF, 0x000000},
      {"full-width text cut at the box", 240, 320, u"10km 東京タワー展望台東京タワー展望台東京タワー", 0,
       {20, 248, 220, 277}, {30, 253, 210, 273}, 0xFFFFFF, 0x000000},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    makeDevice(look.width, look.height);
    runNative([&] {
      prepare(look.width, look.height, look.text);
      HPEN pen = CreatePen(PS_SOLID, 1, PEN_COLOUR);
      HGDIOBJ previousPen = SelectObject(AppState.targetDC, pen);
      AppState.alertCountdown = 6;
      AppState.alertStyle = 2;
      drawAlertBanner();
      EXPECT_EQ(AppState.alertStyle, look.style);
      EXPECT_EQ(AppState.alertCountdown, 5);
      std::vector<COLORREF> painted = screen();

      // Corners, edges and the fill, spelled out.
      const RECT& r = look.rect;
      EXPECT_EQ(dev::screenPixel(r.left, r.top), PEN_COLOUR);
      EXPECT_EQ(dev::screenPixel(r.right - 1, r.bottom - 1), PEN_COLOUR);
      EXPECT_EQ(dev::screenPixel(r.left - 1, r.top), BACKDROP);
      EXPECT_EQ(dev::screenPixel(r.right, r.bottom - 1), BACKDROP);
      EXPECT_EQ(dev::screenPixel(r.left + 1, r.top - 1), BACKDROP);
      EXPECT_EQ(dev::screenPixel(r.left + 1, r.bottom), BACKDROP);
      // The fill as the 16-bit screen holds it: white 0xF8FCF8, red 0x0000F8.
      EXPECT_EQ(dev::screenPixel(r.left + 1, r.top + 1), dev::screenColour(look.fill));
      EXPECT_EQ(dev::screenPixel(look.box.left - 1, look.box.top), dev::screenColour(look.fill));
      EXPECT_GT(inkInside(look.box, look.ink), 20);
      bool cut = look.text.size() > 20;
      if (cut) {  // ink reaches the box's last columns and stops there
        RECT lastColumns{look.box.right - 6, look.box.top, look.box.right, look.box.bottom};
        RECT pastBox{look.box.right, r.top + 1, r.right - 1, r.bottom - 1};
        EXPECT_GT(inkInside(lastColumns, look.ink), 0);
        EXPECT_EQ(inkInside(pastBox, look.ink), 0);
      }

      // The same picture by hand.
      dev::clearScreen(BACKDROP);
      paintBottomBar();
      dev::fillScreenRect(r, PEN_COLOUR);
      dev::fillScreenRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, look.fill);
      dev::drawScreenText(look.box, look.box, look.text, 20 * AppState.scale, look.ink, 0);
      EXPECT_TRUE(painted == screen());

      SelectObject(AppState.targetDC, previousPen);
      DeleteObject(pen);
      ReleaseDC(nullptr, AppState.targetDC);
      return 0;
    });
    std::vector<dev::Json> banners = eventsNamed("banner");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]["text"], dev::utf8(look.text));
    EXPECT_EQ(banners[0]["style"], look.style);
    EXPECT_EQ(banners[0]["rect"], (dev::Json{look.rect.left, look.rect.top, look.rect.right, look.rect.bottom}));
  }
}

// The device context keeps its brush, pen, font, text colour and
// background mode, and every object the banner made is gone again.
TEST_F(BannerTest, leavesTheDeviceContextAsItWasAndLeaksNothing) {
  runNative([&] {
    prepare(240, 320, u"500m Tower");
    HDC dc = AppState.targetDC;
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    LOGFONTW record{};
    record.lfHeight = 9;
    HFONT font = CreateFontIndirectW(&record);
    HGDIOBJ stockBrush = SelectObject(dc, brush);
    HGDIOBJ stockFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(9, 8, 7));
    SetBkMode(dc, OPAQUE);
    size_t live = dev::liveGdiObjects();
    AppState.alertCountdown = 6;
    drawAlertBanner();
    drawAlertBanner();
    EXPECT_EQ(dev::liveGdiObjects(), live);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(dc, 0), RGB(9, 8, 7));
    EXPECT_EQ(SelectObject(dc, stockFont), font);
    EXPECT_EQ(SelectObject(dc, stockBrush), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
    DeleteObject(brush);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(dev::liveGdiObjects(), 0u);
    return 0;
  });
  EXPECT_EQ(eventsNamed("banner").size(), 2u);
}

// Six successful ticks paint; with the bottom bar missing none does, and
// the countdown runs out all the same. At 0 the probe is not consulted.
TEST_F(BannerTest, countdownWithAndWithoutTheBottomBar) {
  struct Case {
    const char* what;
    bool bottomBar;
    size_t banners;
  } cases[] = {{"bar in place", true, 6}, {"bar missing", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeDevice();
    runNative([&] {
      prepare(240, 320, u"5 km Tower", c.bottomBar);
      std::vector<COLORREF> before = screen();
      AppState.alertCountdown = 6;
      for (int tick = 0; tick < 6; ++tick) drawAlertBanner();
      EXPECT_EQ(AppState.alertCountdown, 0);
      if (!c.bottomBar) {
        EXPECT_TRUE(before == screen());
      }
      uint64_t reads = dev::getPixelCalls();
      drawAlertBanner();
      EXPECT_EQ(AppState.alertCountdown, 0);
      EXPECT_EQ(dev::getPixelCalls(), reads);
      AppState.alertCountdown = -3;
      drawAlertBanner();
      EXPECT_EQ(AppState.alertCountdown, -3);
      ReleaseDC(nullptr, AppState.targetDC);
      return 0;
    });
    EXPECT_EQ(eventsNamed("banner").size(), c.banners);
  }
}

// What the device reports as a banner: text on a screen DC right after a
// filled Rectangle on the same DC, nothing else.
TEST_F(BannerTest, deviceReportsOnlyTextRightAfterAScreenRectangle) {
  struct Case {
    const char* what;
    bool windowDc;      // draw through a window's DC instead of the screen's
    bool nullBrush;     // the rectangle has no fill
    bool fillBetween;   // a FillRect between rectangle and text
    bool otherDc;       // the text goes to another screen DC
    bool banner;
    int style;
  } cases[] = {
      {"white fill", false, false, false, false, true, 0},
      {"red fill", false, false, false, false, true, 1},
      {"window DC", true, false, false, false, false, 0},
      {"null brush", false, true, false, false, false, 0},
      {"drawing in between", false, false, true, false, false, 0},
      {"text on another DC", false, false, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeDevice();
    runNative([&] {
      HWND window = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
      HDC dc = GetDC(c.windowDc ? window : nullptr);
      HDC other = GetDC(nullptr);
      HBRUSH brush = CreateSolidBrush(c.style ? RGB(255, 0, 0) : RGB(255, 255, 255));
      HGDIOBJ previous = SelectObject(dc, c.nullBrush ? GetStockObject(NULL_BRUSH) : brush);
      Rectangle(dc, 5, 6, 70, 30);
      SelectObject(dc, previous);
      if (c.fillBetween) {
        RECT r{0, 0, 2, 2};
        FillRect(other, &r, brush);
      }
      RECT box{10, 10, 60, 25};
      DrawTextW(c.otherDc ? other : dc, u"Hello", 5, &box, 0);
      DrawTextW(dc, u"again", 5, &box, 0);  // a second text is never a banner
      DeleteObject(brush);
      ReleaseDC(nullptr, other);
      ReleaseDC(nullptr, dc);
      return 0;
    });
    std::vector<dev::Json> banners = eventsNamed("banner");
    ASSERT_EQ(banners.size(), c.banner ? 1u : 0u);
    if (c.banner) {
      EXPECT_EQ(banners[0]["text"], "Hello");
      EXPECT_EQ(banners[0]["style"], c.style);
      EXPECT_EQ(banners[0]["rect"], (dev::Json{5, 6, 70, 30}));
    }
  }
}

}  // namespace
