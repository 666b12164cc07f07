// glyph_reader_test.cpp - the coordinate glyph reader against the stand-in
// host's drawing of the read-outs, in all six sampling modes: one table of
// drawn texts and the values they read as, the mode-specific rules, and the
// cost of a read in GetPixel calls.
#include <gtest/gtest.h>

#include <climits>

#include "app/app_state.h"
#include "gdi/screen.h"
#include "kernel/registry.h"
#include "position/glyph_reader.h"
#include "position_support.h"
#include "programs/host/host.h"

namespace {

using postest::PositionFixture;

struct ReadCase {
  const char16_t* text;  // drawn as the longitude read-out
  LONG value;            // what readCoordinate gives for it
};

// Every text is read in every mode. Values are degrees x 3,600,000 +
// minutes x 60,000 + seconds x 1,000 + hundredths x 10 (32-bit wrap).
const ReadCase READ_CASES[] = {
    {u"139°44′28.86", 503068860},
    {u"35°41′22.12", 128482120},
    {u"35°41′22.1", 128482010},           // the digits after "." count as hundredths
    {u"35°41′22.123", 128483230},
    {u"35°1′2.12345", 126185450},         // many digits after the point
    {u"35°41′2.12", 128462120},           // one-digit seconds
    {u"235°41′22.12", 848482120},         // a "2" inks the first cell's top left corner
    {u"57°17′7.77", 206227770},
    {u"12", 43200000},                    // two digits and no degree sign: degrees
    {u"123", 442800000},
    {u"123°", 442800000},
    {u"1234", 0},                         // four digits alone
    {u"1", 0},
    {u"5°41′22.12", 0},                   // one-digit degrees
    {u"1234°41′2.12", 0},                 // four-digit degrees
    {u"3541′22.12", 0},                   // no degree sign
    {u"139°44′28.861", 0},                // thirteen characters
    {u"1234567890123", 0},
    {u"35°75′90.00", 130590000},          // minutes and seconds above 59 are taken
    {u"35°41′", 128460000},               // ends after the minutes mark
    {u"35°41.5", 128460050},              // no prime: the minutes run to the end
    {u"00°00′00.00", 0},
    {u"", 0},                             // no read-out at all
    {u"599°59′59.99", -2134967306},       // 2,159,999,990 wraps around
    {u"999°99′99.99", -692527306},
};

class ReaderTable : public PositionFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ReaderTable, readsEveryTextOfTheTable) {
  useMode(GetParam());
  for (const ReadCase& c : READ_CASES) {
    SCOPED_TRACE(dev::utf8(c.text));
    drawReadouts(c.text, u"35°41′22.12");
    EXPECT_EQ(readLon(), c.value);
  }
}

// The latitude origin reads just as well, whatever the longitude shows.
TEST_P(ReaderTable, readsBothReadoutsOfTheHost) {
  useMode(GetParam());
  drawReadouts(u"139°44′28.86", u"35°41′22.12");
  EXPECT_EQ(readLon(), 503068860);
  EXPECT_EQ(readLat(), 128482120);
}

// A full 12-character read samples 13 cells; a screen without a read-out
// costs one cell. Modes 2, 4 and 6 read the reference pixel again for every
// sampled pixel.
TEST_P(ReaderTable, costsTheGivenNumberOfPixelReads) {
  const uint64_t FULL[] = {182, 364, 156, 312, 234, 468};
  const uint64_t ONE_CELL[] = {14, 28, 12, 24, 18, 36};
  int n = GetParam();
  useMode(n);
  drawReadouts(u"139°44′28.86", u"35°41′22.12");
  EXPECT_EQ(pixelReads([&] { EXPECT_EQ(readLon(), 503068860); }), FULL[n - 1]);
  drawReadouts(u"", u"");
  EXPECT_EQ(pixelReads([&] { EXPECT_EQ(readLon(), 0); }), ONE_CELL[n - 1]);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReaderTable, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& i) { return "mode" + std::to_string(i.param); });

using ReaderRules = PositionFixture;

TEST_F(ReaderRules, choosesTheModeFromScaleClearTypeAndPhase) {
  for (int n = 1; n <= 6; ++n) {
    useMode(n);
    EXPECT_EQ(glyphModeNumber(), n);
  }
  useMode(1);
  AppState.readPhase = 1;  // no part at scale 1
  EXPECT_EQ(glyphModeNumber(), 1);
}

// With the ClearType key the host smooths its text: nothing is exactly
// black, so the exact-black modes see only background and read nothing.
TEST_F(ReaderRules, exactBlackModesReadNothingOfSmoothedText) {
  for (int n : {2, 4, 6}) {
    SCOPED_TRACE(n);
    useMode(n);
    drawReadouts(u"139°44′28.86", u"35°41′22.12");
    AppState.clearTypeKeyMissing = 2;  // the tool believes there is no key
    EXPECT_EQ(glyphModeNumber(), n - 1);
    EXPECT_EQ(readLon(), 0);
  }
}

// Without the key the host's text is black with grey edges; at scale 1 the
// same drawing also reads in mode 2 (its "7" alone needs the smoothed
// drawing there).
TEST_F(ReaderRules, scaleOneBlackDrawingAlsoReadsInModeTwo) {
  useMode(1);
  drawReadouts(u"139°44′28.86", u"35°41′22.12");
  AppState.clearTypeKeyMissing = 0;
  EXPECT_EQ(glyphModeNumber(), 2);
  EXPECT_EQ(readLon(), 503068860);
  EXPECT_EQ(readLat(), 128482120);
}

// Mode 2's "." is known by its first sampled column alone.
TEST_F(ReaderRules, modeTwoPointIgnoresItsSecondColumn) {
  useMode(2);
  drawReadouts(u"35°41′22.12", u"");
  // "35°41′22" takes 5+5+8+5+5+6+5+5 = 44 pixels: the "." cell is at 35+44,
  // its second sampled column at cx+2.
  for (int y = 30; y <= 36; ++y) dev::setScreenPixel(35 + 44 + 2, y, RGB(40, 40, 40));
  EXPECT_EQ(readLon(), 128482120);
  // The same ink in a digit's second column spoils that digit.
  for (int y = 30; y <= 36; ++y) dev::setScreenPixel(35 + 2, y, RGB(40, 40, 40));
  EXPECT_NE(readLon(), 128482120);
}

// Modes 3 and 4 read column cx+1 rows y..y+5 and column cx+2 rows
// y+6..y+11 only.
TEST_F(ReaderRules, modesThreeAndFourIgnoreTheRestOfTheCell) {
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    useMode(n);
    drawReadouts(u"35°41′22.12", u"");
    const int advances[] = {9, 9, 13, 9, 9, 10, 9, 9, 5, 9, 9};
    int cx = 68;
    for (int a : advances) {
      for (int row = 0; row < 6; ++row) dev::setScreenPixel(cx + 2, 61 + row, 0);
      for (int row = 6; row < 12; ++row) dev::setScreenPixel(cx + 1, 61 + row, 0);
      cx += a;
    }
    EXPECT_EQ(readLon(), 128482120);
  }
}

// The reference pixel is read for every sampled pixel: when it shows ink,
// every bit is inverted and nothing matches.
TEST_F(ReaderRules, comparingModesFollowTheReferencePixel) {
  for (int n : {2, 4, 6}) {
    SCOPED_TRACE(n);
    useMode(n);
    drawReadouts(u"139°44′28.86", u"");
    POINT ref = host::readoutLayout().reference;
    COLORREF background = dev::screenPixel(ref.x, ref.y);
    dev::setScreenPixel(ref.x, ref.y, RGB(40, 40, 40));
    EXPECT_EQ(readLon(), 0);
    dev::setScreenPixel(ref.x, ref.y, background);
    EXPECT_EQ(readLon(), 503068860);
  }
}

// Off the screen every pixel is CLR_INVALID: background to the exact-black
// modes, ink to the comparing ones (it differs from the reference); neither
// an empty nor a full cell is a glyph.
TEST_F(ReaderRules, originsOffTheScreenReadNothing) {
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    useMode(n);
    drawReadouts(u"139°44′28.86", u"35°41′22.12");
    EXPECT_EQ(readAt(-100, 30), 0);
    EXPECT_EQ(readAt(INT_MAX - 1, INT_MAX - 3), 0);  // cell offsets wrap instead of overflowing
    EXPECT_EQ(readAt(INT_MIN, 30), 0);
  }
}

TEST_F(ReaderRules, textValueSplitsAtTheFirstMarks) {
  // Fields as the reader splits them, straight from a text.
  struct {
    const char16_t* text;
    LONG value;
  } cases[] = {
      {u"35°41′22.12", 128482120}, {u"35°°41′22.12", 126000000 + 0 * 60000 + 22000 + 120},
      {u"35°′.", 126000000},       {u"35°41′22.12.5", 128482120},
      {u"3a°41′22.12", 10800000 + 2460000 + 22000 + 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dev::utf8(c.text));
    std::u16string t = c.text;
    EXPECT_EQ(readoutTextValue(reinterpret_cast<const WCHAR*>(t.c_str()), static_cast<int>(t.size())), c.value);
  }
}

}  // namespace
