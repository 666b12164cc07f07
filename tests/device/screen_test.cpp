// screen_test.cpp - the device's framebuffer, device contexts, brushes and
// pens, Rectangle / FillRect and PNG screenshots.
#include <png.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "device_fixture.h"
#include "gdi/screen.h"
#include "main_window.h"

namespace {

using testsupport::DeviceFixture;

// Colours the 16-bit screen holds exactly; white is the stock brush's and
// the screen's first colour as that screen stores it.
constexpr COLORREF WHITE = RGB(248, 252, 248);
constexpr COLORREF RED = RGB(248, 0, 0);
constexpr COLORREF BLUE = RGB(0, 0, 248);

class ScreenTest : public DeviceFixture {
 protected:
  // Runs body as a native program that owns a visible top-level window at
  // (10, 40)-(110, 120) and a child at (5, 6)-(25, 16) in its client area.
  void withWindows(const std::function<void(HWND top, HWND child)>& body, WNDPROC proc = DefWindowProcW) {
    runNative([&] {
      HWND top = testsupport::makeMainWindow(
          {.className = u"ScreenTestWindow", .proc = proc, .x = 10, .y = 40, .width = 100, .height = 80});
      HWND child = CreateWindowExW(0, u"ScreenTestWindow", u"", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, top,
                                   nullptr, nullptr, nullptr);
      EXPECT_NE(top, nullptr);
      EXPECT_NE(child, nullptr);
      body(top, child);
      return 0;
    });
  }
};

TEST_F(ScreenTest, WholeScreenContextReadsTheFramebuffer) {
  EXPECT_EQ(dev::screenPixel(0, 0), WHITE);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dev::openDCs(), 1u);
  dev::setScreenPixel(3, 4, RGB(8, 4, 8));
  EXPECT_EQ(GetPixel(dc, 3, 4), RGB(8, 4, 8));
  EXPECT_EQ(GetPixel(dc, 239, 319), WHITE);
  EXPECT_EQ(SetPixel(dc, 5, 6, BLUE), BLUE);
  EXPECT_EQ(dev::screenPixel(5, 6), BLUE);
  const POINT off[] = {{-1, 0}, {0, -1}, {240, 0}, {0, 320}, {INT_MAX, INT_MAX}, {INT_MIN, 0}};
  for (POINT p : off) {
    EXPECT_EQ(GetPixel(dc, p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
    EXPECT_EQ(SetPixel(dc, p.x, p.y, RED), CLR_INVALID) << p.x << "," << p.y;
  }
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
  EXPECT_EQ(GetPixel(dc, 3, 4), CLR_INVALID);  // a released context reads nothing
  EXPECT_EQ(dev::openDCs(), 0u);
}

TEST_F(ScreenTest, WindowContextsCoverTheirClientAreas) {
  withWindows([&](HWND top, HWND child) {
    EXPECT_EQ(dev::clientScreenRect(child).left, 15);
    EXPECT_EQ(dev::clientScreenRect(child).top, 46);
    dev::setScreenPixel(10, 40, RED);   // top-level client (0, 0)
    dev::setScreenPixel(109, 119, RED); // its last pixel
    dev::setScreenPixel(15, 46, BLUE);  // child client (0, 0)
    HDC topDc = GetDC(top);
    HDC childDc = GetDC(child);
    ASSERT_NE(topDc, nullptr);
    ASSERT_NE(childDc, nullptr);
    EXPECT_EQ(GetPixel(topDc, 0, 0), RED);
    EXPECT_EQ(GetPixel(topDc, 99, 79), RED);
    EXPECT_EQ(GetPixel(topDc, 5, 6), BLUE);
    EXPECT_EQ(GetPixel(childDc, 0, 0), BLUE);
    EXPECT_EQ(GetPixel(childDc, 19, 9), WHITE);
    const POINT topOff[] = {{-1, 0}, {0, -1}, {100, 0}, {0, 80}};
    for (POINT p : topOff) EXPECT_EQ(GetPixel(topDc, p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
    const POINT childOff[] = {{-1, 0}, {20, 0}, {0, 10}};
    for (POINT p : childOff) EXPECT_EQ(GetPixel(childDc, p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
    // Painting through the child stays inside the child.
    RECT all{-50, -50, 500, 500};
    EXPECT_EQ(FillRect(childDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(dev::screenPixel(15, 46), RGB(0, 0, 0));
    EXPECT_EQ(dev::screenPixel(34, 55), RGB(0, 0, 0));
    EXPECT_EQ(dev::screenPixel(35, 55), WHITE);
    EXPECT_EQ(dev::screenPixel(14, 46), WHITE);
    // A child reaching past its parent is cut at the parent's edge.
    MoveWindow(child, 90, 70, 40, 40, FALSE);
    EXPECT_EQ(GetPixel(childDc, 9, 9), RED);
    EXPECT_EQ(GetPixel(childDc, 10, 9), CLR_INVALID);
    // A hidden window's context reaches no pixel.
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(GetPixel(topDc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(childDc, 0, 0), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(top, topDc), 1);
    EXPECT_EQ(ReleaseDC(child, childDc), 1);
  });
  EXPECT_EQ(dev::openDCs(), 0u);
}

// A context held across changes reads what lies where its window is now:
// a window opened in front, the window raised again, the one in front
// moved away or destroyed.
TEST_F(ScreenTest, HeldContextFollowsWindowsInFront) {
  withWindows([&](HWND top, HWND) {
    dev::setScreenPixel(60, 80, RED);  // top's client (50, 40)
    HDC dc = GetDC(top);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 50, 40), RED);
    HWND front = CreateWindowExW(0, u"ScreenTestWindow", u"", WS_VISIBLE, 50, 70, 40, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(GetPixel(dc, 50, 40), CLR_INVALID);
    EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID);
    SetForegroundWindow(top);
    EXPECT_EQ(GetPixel(dc, 50, 40), RED);
    SetForegroundWindow(front);
    EXPECT_EQ(GetPixel(dc, 50, 40), CLR_INVALID);
    MoveWindow(front, 150, 200, 40, 40, FALSE);
    EXPECT_EQ(GetPixel(dc, 50, 40), RED);
    MoveWindow(front, 50, 70, 40, 40, FALSE);
    EXPECT_EQ(GetPixel(dc, 50, 40), CLR_INVALID);
    ShowWindow(front, SW_HIDE);
    EXPECT_EQ(GetPixel(dc, 50, 40), RED);
    ShowWindow(front, SW_SHOW);
    EXPECT_EQ(GetPixel(dc, 50, 40), CLR_INVALID);
    DestroyWindow(front);
    EXPECT_EQ(GetPixel(dc, 50, 40), RED);
    MoveWindow(top, 0, 40, 100, 80, FALSE);
    EXPECT_EQ(GetPixel(dc, 60, 40), RED);
    EXPECT_EQ(ReleaseDC(top, dc), 1);
  });
}

TEST_F(ScreenTest, GetDcFailsForUnknownWindowsAndInjectedFaults) {
  EXPECT_EQ(GetDC(dev::makeHandle<HWND>(0x7777)), nullptr);
  d().faults["GetDC"].calls = {2};
  HDC first = GetDC(nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  EXPECT_EQ(dev::openDCs(), 1u);
  ReleaseDC(nullptr, first);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST_F(ScreenTest, RectangleFillsWithBrushAndOutlinesWithPen) {
  HDC dc = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RED);
  HPEN pen = CreatePen(PS_SOLID, 1, BLUE);
  EXPECT_EQ(dev::liveGdiObjects(), 2u);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(Rectangle(dc, 10, 10, 20, 15));
  struct Probe {
    int x, y;
    COLORREF colour;
  };
  const Probe probes[] = {
      {10, 10, BLUE}, {19, 10, BLUE}, {10, 14, BLUE}, {19, 14, BLUE}, {15, 10, BLUE},  // outline
      {11, 11, RED},  {18, 13, RED},  {15, 12, RED},                                   // interior
      {20, 10, WHITE}, {10, 15, WHITE}, {9, 10, WHITE}, {10, 9, WHITE},               // outside
  };
  for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;

  // Selection gives back the previous object of the same kind.
  EXPECT_EQ(SelectObject(dc, oldBrush), brush);
  EXPECT_EQ(SelectObject(dc, oldPen), pen);
  EXPECT_EQ(SelectObject(dc, dev::makeHandle<HGDIOBJ>(0x1234)), nullptr);
  // With the null pen the platform fills one pixel less right and bottom.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 30, 30, 34, 33);
  EXPECT_EQ(GetPixel(dc, 30, 30), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 32, 31), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 33, 31), WHITE);
  EXPECT_EQ(GetPixel(dc, 32, 32), WHITE);

  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));  // already gone
  EXPECT_EQ(dev::liveGdiObjects(), 0u);
  ReleaseDC(nullptr, dc);
}

TEST_F(ScreenTest, FillRectHonoursExclusiveEdgesAndContextOrigin) {
  withWindows([&](HWND top, HWND) {
    HDC dc = GetDC(top);
    HBRUSH brush = CreateSolidBrush(RED);
    RECT r{2, 3, 4, 5};
    EXPECT_EQ(FillRect(dc, &r, brush), 1);
    EXPECT_EQ(dev::screenPixel(12, 43), RED);
    EXPECT_EQ(dev::screenPixel(13, 44), RED);
    EXPECT_EQ(dev::screenPixel(14, 44), WHITE);
    EXPECT_EQ(dev::screenPixel(13, 45), WHITE);
    RECT inverted{8, 8, 6, 6};
    EXPECT_EQ(FillRect(dc, &inverted, brush), 1);
    EXPECT_EQ(dev::screenPixel(16, 46), WHITE);
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(FillRect(dc, nullptr, brush), 0);
    DeleteObject(brush);
    ReleaseDC(top, dc);
  });
}

TEST_F(ScreenTest, ObjectsAndAttributesReportPreviousValues) {
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(SetTextColor(dc, RED), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, BLUE), RED);
  EXPECT_EQ(SetBkColor(dc, RED), RGB(255, 255, 255));  // a colour asked for, not one stored
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);  // not a mode: nothing changes
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetTextColor(nullptr, RED), CLR_INVALID);

  LOGFONTW lf{};
  lf.lfHeight = 20;
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  EXPECT_EQ(oldFont, GetStockObject(SYSTEM_FONT));
  // Still selected: not deleted, and still counted.
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(dev::liveGdiObjects(), 1u);
  EXPECT_EQ(SelectObject(dc, oldFont), font);
  EXPECT_TRUE(DeleteObject(font));
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetStockObject(99), nullptr);
  EXPECT_EQ(dev::liveGdiObjects(), 0u);

  d().faults["CreateFontIndirectW"].calls = {1};
  EXPECT_EQ(CreateFontIndirectW(&lf), nullptr);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  EXPECT_EQ(dev::liveGdiObjects(), 0u);
  ReleaseDC(nullptr, dc);
}

LRESULT CALLBACK recordErase(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static int erased = 0;
  if (message == WM_ERASEBKGND) return ++erased, 0;  // claims it did not erase
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ScreenTest, BeginPaintGivesTheClientAreaAndValidates) {
  withWindows(
      [&](HWND top, HWND) {
        InvalidateRect(top, nullptr, TRUE);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(top, &ps);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(ps.hdc, dc);
        EXPECT_TRUE(ps.fErase);  // WM_ERASEBKGND answered 0
        EXPECT_EQ(ps.rcPaint.right, 100);
        EXPECT_EQ(ps.rcPaint.bottom, 80);
        EXPECT_FALSE(d().window(top)->invalid);
        SetPixel(dc, 0, 0, RED);
        EXPECT_EQ(dev::screenPixel(10, 40), RED);
        EXPECT_EQ(dev::openDCs(), 1u);
        EXPECT_TRUE(EndPaint(top, &ps));
        EXPECT_EQ(dev::openDCs(), 0u);
        EXPECT_EQ(BeginPaint(dev::makeHandle<HWND>(0x7777), &ps), nullptr);
      },
      recordErase);
}

TEST_F(ScreenTest, EraseBackgroundFillsWithTheWindowBrush) {
  withWindows([&](HWND top, HWND) {
    HBRUSH brush = CreateSolidBrush(BLUE);
    d().window(top)->background = brush;
    HDC dc = GetDC(top);
    EXPECT_EQ(dev::eraseBackground(top, dc), 1);
    EXPECT_EQ(dev::screenPixel(10, 40), BLUE);
    EXPECT_EQ(dev::screenPixel(109, 119), BLUE);
    EXPECT_EQ(dev::screenPixel(110, 119), WHITE);
    d().window(top)->background = nullptr;
    EXPECT_EQ(dev::eraseBackground(top, dc), 0);
    ReleaseDC(top, dc);
    DeleteObject(brush);
  });
}

// ---- screenshots ----

struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> rgb;
  COLORREF at(png_uint_32 x, png_uint_32 y) const {
    const png_byte* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

bool readPng(const std::filesystem::path& file, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

TEST_F(ScreenTest, ScreenshotRoundTripsThroughPng) {
  makeDevice(480, 640);
  dev::setScreenPixel(0, 0, RGB(8, 4, 8));
  dev::setScreenPixel(479, 639, RGB(200, 100, 48));
  dev::fillScreenRect(RECT{100, 200, 110, 210}, RGB(0, 130, 255));  // stored as (0, 128, 248)
  auto file = root() / "shot.png";
  ASSERT_TRUE(dev::writeScreenshot(file));
  Picture whole;
  ASSERT_TRUE(readPng(file, whole));
  EXPECT_EQ(whole.width, 480u);
  EXPECT_EQ(whole.height, 640u);
  EXPECT_EQ(whole.at(0, 0), RGB(8, 4, 8));
  EXPECT_EQ(whole.at(479, 639), RGB(200, 100, 48));
  EXPECT_EQ(whole.at(105, 205), RGB(0, 128, 248));
  EXPECT_EQ(whole.at(1, 1), WHITE);

  // A crop reaching past the screen is cut at its edge.
  RECT crop{100, 200, 1000, 205};
  auto part = root() / "part.png";
  ASSERT_TRUE(dev::writeScreenshot(part, &crop));
  Picture cut;
  ASSERT_TRUE(readPng(part, cut));
  EXPECT_EQ(cut.width, 380u);
  EXPECT_EQ(cut.height, 5u);
  EXPECT_EQ(cut.at(0, 0), RGB(0, 128, 248));
  EXPECT_EQ(cut.at(10, 0), WHITE);

  auto shots = eventsNamed("screenshot");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0]["path"], file.string());
  EXPECT_EQ(shots[1]["path"], part.string());

  // Nothing to write, or nowhere to write it: false and no event.
  RECT empty{500, 0, 600, 10};
  EXPECT_FALSE(dev::writeScreenshot(root() / "none.png", &empty));
  EXPECT_FALSE(dev::writeScreenshot(root() / "no-such-folder" / "x.png"));
  // A capture that holds no picture is no file.
  dev::ScreenCapture none;
  EXPECT_FALSE(dev::writeCapturePng(none, root() / "none.png"));
  dev::ScreenCapture shortRows = *dev::captureScreen();
  shortRows.pixels.pop_back();
  EXPECT_FALSE(dev::writeCapturePng(shortRows, root() / "none.png"));
  EXPECT_FALSE(std::filesystem::exists(root() / "none.png"));
  EXPECT_EQ(eventsNamed("screenshot").size(), 2u);
}

// A screenshot holds every pixel as the screen stores it, whether the
// screen has few colours (written as palette indices, each row against the
// one above) or more than 256 (written as RGB, each pixel against its left
// neighbour); rows that repeat the row above and rows that do not mix,
// and a crop as small as one pixel is written as well as the whole.
TEST_F(ScreenTest, ScreenshotHoldsEveryPixelWithFewColoursOrMany) {
  struct Case {
    int colours;
    int pngColourType;  // the IHDR's: 3 palette, 2 RGB
  } cases[] = {{2, 3}, {256, 3}, {257, 2}, {5000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    makeDevice(120, 90, 24);
    dev::PixelWriter w = dev::pixelWriter();
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        // Bands of repeated rows, and the colours cycling along the others.
        int band = y / 6, n = (y % 6 < 3 ? band : y * 120 + x) % c.colours;
        w.set(x, y, RGB(n & 0xFF, (n >> 8) * 40, 255 - (n & 0xFF)));
      }
    auto file = root() / "shot.png";
    ASSERT_TRUE(dev::writeScreenshot(file));
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[25], c.pngColourType);
    // The whole screen, and parts of it down to a pixel.
    for (RECT crop : {RECT{0, 0, 120, 90}, RECT{7, 3, 8, 4}, RECT{0, 0, 1, 90}, RECT{0, 40, 120, 41}, RECT{5, 5, 10, 8}}) {
      SCOPED_TRACE(testing::Message() << crop.left << "," << crop.top << " - " << crop.right << "," << crop.bottom);
      auto part = root() / "part.png";
      ASSERT_TRUE(dev::writeScreenshot(part, &crop));
      Picture shot;
      ASSERT_TRUE(readPng(part, shot));
      ASSERT_EQ(shot.width, static_cast<png_uint_32>(crop.right - crop.left));
      ASSERT_EQ(shot.height, static_cast<png_uint_32>(crop.bottom - crop.top));
      int wrong = 0;
      for (int y = crop.top; y < crop.bottom; ++y)
        for (int x = crop.left; x < crop.right; ++x)
          wrong += shot.at(static_cast<png_uint_32>(x - crop.left), static_cast<png_uint_32>(y - crop.top)) !=
                   dev::screenPixel(x, y);
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Only the window a context was taken for releases it: any other window
// (the screen's context given back with a window, or the reverse) fails and
// the context stays open, a leak the counter shows.
TEST_F(ScreenTest, ReleaseDCWithAnotherWindowFailsAndTheContextStaysOpen) {
  withWindows([&](HWND top, HWND child) {
    HDC screen = GetDC(nullptr);
    HDC topDc = GetDC(top);
    EXPECT_EQ(dev::openDCs(), 2u);
    EXPECT_EQ(ReleaseDC(top, screen), 0);
    EXPECT_EQ(ReleaseDC(nullptr, topDc), 0);
    EXPECT_EQ(ReleaseDC(child, topDc), 0);
    EXPECT_EQ(dev::openDCs(), 2u);
    EXPECT_NE(GetPixel(topDc, 0, 0), CLR_INVALID) << "still open";
    EXPECT_EQ(ReleaseDC(top, topDc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(dev::openDCs(), 0u);
    PAINTSTRUCT ps;
    HDC paint = BeginPaint(top, &ps);
    EXPECT_EQ(ReleaseDC(top, paint), 0) << "EndPaint gives a paint context back";
    EndPaint(top, &ps);
    EXPECT_EQ(dev::openDCs(), 0u);
  });
}

// The handhelds' frame buffers keep 5-6-5 bits: every way of painting
// stores the reduced colour, GetPixel and screenshots give it back, and a
// 24-bit screen keeps every bit.
TEST_F(ScreenTest, SixteenBitScreenStoresReducedColours) {
  struct Case {
    COLORREF painted, at16;
  } cases[] = {
      {0x0082FF, 0x0080F8}, {0xFFFFFF, 0xF8FCF8}, {0x000000, 0x000000},
      {0x070307, 0x000000}, {0x080408, 0x080408}, {0x123456, 0x103450},
  };
  for (int depth : {16, 24}) {
    makeDevice(240, 320, depth);
    EXPECT_EQ(dev::screenPixel(0, 0), depth == 16 ? 0xF8FCF8u : 0xFFFFFFu) << depth;
    HDC dc = GetDC(nullptr);
    for (const Case& c : cases) {
      COLORREF want = depth == 16 ? c.at16 : c.painted;
      SCOPED_TRACE(testing::Message() << depth << " bits, colour " << std::hex << c.painted);
      EXPECT_EQ(SetPixel(dc, 1, 1, c.painted), want);  // the colour actually set
      EXPECT_EQ(GetPixel(dc, 1, 1), want);
      HBRUSH brush = CreateSolidBrush(c.painted);
      RECT r{10, 10, 20, 20};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      EXPECT_EQ(GetPixel(dc, 15, 15), want);
      dev::setScreenPixel(2, 2, c.painted);
      EXPECT_EQ(dev::screenPixel(2, 2), want);
      // Text ink on a ground of another colour holds the reduced colour.
      RECT box{30, 30, 120, 60};
      FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(want == 0 ? WHITE_BRUSH : BLACK_BRUSH)));
      SetTextColor(dc, c.painted);
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, u"88", -1, &box, 0);
      int ink = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ink += GetPixel(dc, x, y) == want;
      EXPECT_GT(ink, 0);
      dev::fillScreenRect(RECT{100, 100, 110, 110}, c.painted);
      auto file = root() / "shot.png";
      ASSERT_TRUE(dev::writeScreenshot(file));
      Picture shot;
      ASSERT_TRUE(readPng(file, shot));
      EXPECT_EQ(shot.at(105, 105), want);
    }
    ReleaseDC(nullptr, dc);
  }
}

}  // namespace
