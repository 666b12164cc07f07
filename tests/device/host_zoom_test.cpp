// host_zoom_test.cpp - the stand-in host's zoom bar (window, knob drawn in
// the scanned column, taps moving it), its status window and the commands
// its main window records.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "gdi/screen.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "programs/host/host.h"

using testsupport::DeviceFixture;

namespace {

constexpr COLORREF WHITE = 0xFFFFFF;

class HostZoomTest : public DeviceFixture {
 protected:
  void startHost(const dev::Json& config = dev::Json::object()) {
    host::installHostProgram();
    dev::writeDeviceFile(u"\\Program Files\\Tessarine\\VontraD10.exe", "MZ");
    host::configureHost(config);
    // The configuration is set before the program runs, so the first windows and the first paint
    // already follow it.
    ASSERT_EQ(dev::runProgram(u"\\Program Files\\Tessarine\\VontraD10.exe"), 0);
    settle();
  }
  // Lets the host take its messages and paint.
  void settle() {
    // Runs until no action is due; posted taps and repaints show no effect before this.
    while (d().runDueAction()) {
    }
  }
  // Takes client coordinates and only posts, so the caller must settle before checking.
  static void tap(HWND window, int x, int y) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Rows of the scanned column (left + 10) in a knob colour.
  static std::vector<int> knobRows(const RECT& bar, COLORREF colour = WHITE) {
    std::vector<int> rows;
    for (int y = bar.top; y < bar.bottom; ++y)
      if (dev::screenPixel(bar.left + 10, y) == dev::screenColour(colour)) rows.push_back(y);
    return rows;
  }
  static RECT barRect() {
    RECT r{};
    GetWindowRect(FindWindowW(u"vtd3zoom", nullptr), &r);
    return r;
  }
};

std::vector<int> rowsFrom(int first, int count) {
  std::vector<int> rows;
  for (int i = 0; i < count; ++i) rows.push_back(first + i);
  return rows;
}

}  // namespace

TEST_F(HostZoomTest, WithoutSettingsTheBarStandsAtTheRightWithItsKnobInTheMiddle) {
  startHost();
  RECT r = barRect();
  EXPECT_EQ(r.left, 210);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 230);
  EXPECT_EQ(r.bottom, 260);
  // The bar spans rows 60 to 259, so its middle is 60 + 200 / 2 = 160 and the knob covers 160 to
  // 165.
  EXPECT_EQ(knobRows(r), rowsFrom(160, 6));
  EXPECT_NE(FindWindowW(u"vtd3status", nullptr), nullptr);
}

TEST_F(HostZoomTest, ATapMovesTheKnobWithinTheBarAndRepaintsIt) {
  startHost({{"zoomBar", {{"rect", {0, 100, 20, 300}}, {"knobRow", 150}, {"knobColour", "white565"}}}});
  RECT r{0, 100, 20, 300};
  // 0xF8FCF8 is white cut to 5, 6 and 5 bits: 31 << 3 is 0xF8 and 63 << 2 is 0xFC.
  EXPECT_EQ(knobRows(r, 0xF8FCF8), rowsFrom(150, 6));
  HWND bar = FindWindowW(u"vtd3zoom", nullptr);
  tap(bar, 10, 40);
  settle();
  // knobRow is a screen row: bar top 100 plus tap row 40.
  EXPECT_EQ(host::hostState().zoomBar.knobRow, 140);
  EXPECT_EQ(knobRows(r, 0xF8FCF8), rowsFrom(140, 6));
  // Below the bar: the knob's top goes to the last row, the knob clipped.
  tap(bar, 10, 250);
  settle();
  // 100 + 250 = 350 lies past the bar, so the row is held to 299, the last one before the
  // exclusive bottom.
  EXPECT_EQ(host::hostState().zoomBar.knobRow, 299);
  EXPECT_EQ(knobRows(r, 0xF8FCF8), rowsFrom(299, 1));
}

TEST_F(HostZoomTest, NoKnobAndNoBar) {
  startHost({{"zoomBar", {{"rect", {0, 100, 20, 300}}, {"knobRow", nullptr}}}});
  EXPECT_TRUE(knobRows(RECT{0, 100, 20, 300}).empty());
  // Reconfigures the running host; the window must be gone at once, without settling.
  host::configureHost({{"zoomBar", nullptr}});
  EXPECT_EQ(FindWindowW(u"vtd3zoom", nullptr), nullptr);
  host::configureHost({{"zoomBar", {{"rect", {100, 50, 130, 250}}, {"knobRow", 70}}}});
  settle();
  EXPECT_EQ(barRect().left, 100);
  EXPECT_EQ(knobRows(RECT{100, 50, 130, 250}), rowsFrom(70, 6));
}

TEST_F(HostZoomTest, StatusTapsAndCommandsAreRecorded) {
  startHost();
  HWND status = FindWindowW(u"vtd3status", nullptr);
  PostMessageW(status, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));  // no press before it: no tap
  tap(status, 5, 5);
  PostMessageW(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), WM_COMMAND, 32820, 0);
  settle();
  // Stops the test here if no tap was recorded, since the next lines index the first one.
  ASSERT_EQ(host::hostState().statusTaps.size(), 1u);
  EXPECT_EQ(host::hostState().statusTaps[0].x, 5);
  EXPECT_EQ(host::hostState().statusTaps[0].y, 5);
  EXPECT_EQ(host::hostState().commands, (std::vector<WPARAM>{32820}));
}
