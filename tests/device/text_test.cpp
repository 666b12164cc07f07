// text_test.cpp - logical fonts and DrawTextW: clipping, colours without
// antialiasing, alignment, counts, line breaks and font sizes; the build's
// glyph table against FreeType.
#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "device_fixture.h"
#include "gdi/glyph_table.h"
#include "gdi/screen.h"
#include "gdi/text.h"

namespace {

using testsupport::DeviceFixture;

// Colours the 16-bit screen holds exactly.
constexpr COLORREF WHITE = RGB(248, 252, 248);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(248, 0, 0);
// Mixes full-width and half-width characters and is much wider than the banner boxes below, so
// drawing it has to cut the line.
const char16_t* const ALERT = u"接近中：ポイント「東京タワー」まで約500m、到着まであと少しです";

// Reads the screen row by row, so pixel (x, y) lands at index y * width + x. changesSince walks in
// the same order and depends on it.
std::vector<COLORREF> snapshot() {
  std::vector<COLORREF> out;
  for (int y = 0; y < dev::screenHeight(); ++y)
    for (int x = 0; x < dev::screenWidth(); ++x) out.push_back(dev::screenPixel(x, y));
  return out;
}

// The pixels that changed since `before`, and their bounding box.
struct Changes {
  int count = 0;
  // Starts inside out, so the first changed pixel sets all four edges. With no change it stays
  // that way and inside() accepts it for an ordinary box, so look at count as well.
  RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  std::vector<COLORREF> colours;
};

// `before` must come from a screen of the same size. A pixel repainted in the colour it already
// had does not count as changed.
Changes changesSince(const std::vector<COLORREF>& before) {
  Changes c;
  size_t i = 0;
  for (int y = 0; y < dev::screenHeight(); ++y) {
    // The index advances in the loop header, so the `continue` for an unchanged pixel cannot put
    // it out of step with x and y.
    for (int x = 0; x < dev::screenWidth(); ++x, ++i) {
      COLORREF now = dev::screenPixel(x, y);
      if (now == before[i]) continue;
      ++c.count;
      // Right and bottom are exclusive, as in any RECT: a single changed pixel at (10, 10) gives
      // {10, 10, 11, 11}.
      c.bounds = RECT{std::min<LONG>(c.bounds.left, x), std::min<LONG>(c.bounds.top, y),
                      std::max<LONG>(c.bounds.right, x + 1), std::max<LONG>(c.bounds.bottom, y + 1)};
      // Keeps each colour once, in the order the scan meets it; a test expecting several colours
      // sorts them first.
      if (std::find(c.colours.begin(), c.colours.end(), now) == c.colours.end()) c.colours.push_back(now);
    }
  }
  return c;
}

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Gives each test a screen device context with a font of 20-pixel cells selected, which is why one
// drawn line measures 20 throughout.
class TextTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    dc_ = GetDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = 20;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    font_ = CreateFontIndirectW(&lf);
    previousFont_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    // The font must be out of the device context before it is deleted, since GDI does not delete a
    // selected object. The two counts after the release then show whether the test leaked a
    // context or an object.
    SelectObject(dc_, previousFont_);
    EXPECT_TRUE(DeleteObject(font_));
    EXPECT_EQ(ReleaseDC(nullptr, dc_), 1);
    EXPECT_EQ(dev::openDCs(), 0u);
    EXPECT_EQ(dev::liveGdiObjects(), 0u);
    DeviceFixture::TearDown();
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

// The alert banner's two looks: black on white, white on red.
TEST_F(TextTest, BannerTextStaysInItsBoxInExactlyTheTextColour) {
  struct Case {
    COLORREF fill, text;
    RECT box;
  };
  const Case cases[] = {{WHITE, BLACK, {30, 253, 210, 273}}, {RED, WHITE, {30, 220, 210, 240}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.top);
    HBRUSH brush = CreateSolidBrush(c.fill);
    HGDIOBJ old = SelectObject(dc_, brush);
    // The rectangle is larger than the text box on every side, which keeps its outline outside and
    // leaves one solid fill under the text.
    Rectangle(dc_, c.box.left - 10, c.box.top - 5, c.box.right + 10, c.box.bottom + 4);
    SelectObject(dc_, old);
    DeleteObject(brush);
    SetTextColor(dc_, c.text);
    SetBkMode(dc_, TRANSPARENT);
    // Taken after the rectangle is painted, so only the text's own pixels count as changes.
    auto before = snapshot();
    RECT box = c.box;
    EXPECT_EQ(DrawTextW(dc_, ALERT, -1, &box, 0), 20);
    Changes changed = changesSince(before);
    EXPECT_GT(changed.count, 100);
    EXPECT_TRUE(inside(changed.bounds, c.box));
    // One single colour proves two things: no blended edge pixels, and no background painted in
    // transparent mode.
    EXPECT_EQ(changed.colours, std::vector<COLORREF>{c.text});
    // Too long for the box: cut at its right edge, on one line.
    EXPECT_GE(changed.bounds.right, c.box.right - 4);
    EXPECT_LT(changed.bounds.top, c.box.top + 8);
  }
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellsFirst) {
  // Background mode and text colour are left at a new context's defaults, opaque and black. The
  // red fill makes the changed area the whole cells, not just the strokes: from 10 to 10 + width
  // across, 10 to 30 down.
  SetBkColor(dc_, RED);
  RECT box{10, 10, 200, 60};
  auto before = snapshot();
  EXPECT_EQ(DrawTextW(dc_, u"AB", -1, &box, 0), 20);
  Changes changed = changesSince(before);
  int width = dev::textWidth(u"AB", 20);
  EXPECT_EQ(changed.bounds.left, 10);
  EXPECT_EQ(changed.bounds.top, 10);
  EXPECT_EQ(changed.bounds.right, 10 + width);
  EXPECT_EQ(changed.bounds.bottom, 30);
  // Sorted by COLORREF value, where black (0) comes before red (248).
  std::sort(changed.colours.begin(), changed.colours.end());
  EXPECT_EQ(changed.colours, (std::vector<COLORREF>{BLACK, RED}));
}

TEST_F(TextTest, AlignmentPlacesTheLineInTheBox) {
  const RECT box{20, 100, 220, 160};
  const int width = dev::textWidth(u"位置12", 20);
  struct Case {
    UINT format;
    LONG left, top;  // where the text's cells start
  };
  // The box is 200 wide and 60 high. Vertical centring of a 20-pixel line therefore starts at 100
  // + (60 - 20) / 2 = 120.
  const Case cases[] = {
      {DT_LEFT | DT_TOP, 20, 100},
      {DT_CENTER, 20 + (200 - width) / 2, 100},
      {DT_RIGHT, 220 - width, 100},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 20 + (200 - width) / 2, 120},
      {DT_VCENTER, 20, 100},  // only with DT_SINGLELINE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Without clearing, red cells left by the previous case would hide those of this one wherever
    // they overlap.
    dev::clearScreen(WHITE);
    SetBkColor(dc_, RED);
    auto before = snapshot();
    RECT r = box;
    int height = DrawTextW(dc_, u"位置12", -1, &r, c.format);
    // The returned height runs from the top of the box to the bottom of the text: 40 for the
    // vertically centred line (20 above it plus 20), 20 for the others.
    EXPECT_EQ(height, c.top - box.top + 20);
    Changes changed = changesSince(before);
    EXPECT_EQ(changed.bounds.left, c.left);
    EXPECT_EQ(changed.bounds.top, c.top);
    EXPECT_EQ(changed.bounds.right, c.left + width);
    EXPECT_EQ(changed.bounds.bottom, c.top + 20);
  }
}

TEST_F(TextTest, ClipsToTheBoxUnlessToldNotTo) {
  SetBkMode(dc_, TRANSPARENT);
  RECT small{50, 50, 60, 55};
  auto before = snapshot();
  DrawTextW(dc_, u"日本語", -1, &small, 0);
  Changes clipped = changesSince(before);
  EXPECT_TRUE(clipped.count == 0 || inside(clipped.bounds, small));
  // Still compared with the snapshot from before both draws, so the changes include anything the
  // clipped draw left. Only the reach beyond the 10 by 5 box matters here.
  DrawTextW(dc_, u"日本語", -1, &small, DT_NOCLIP);
  Changes unclipped = changesSince(before);
  EXPECT_GT(unclipped.bounds.right, 60);
  EXPECT_GT(unclipped.bounds.bottom, 55);

  // The device context's own area still holds with DT_NOCLIP.
  RECT edge{230, 310, 240, 320};
  DrawTextW(dc_, u"日本語", -1, &edge, DT_NOCLIP);  // must not write past the framebuffer
}

TEST_F(TextTest, CountsLinesAndOddText) {
  RECT box{0, 0, 240, 200};
  SetBkMode(dc_, TRANSPARENT);
  // A lone line feed and a carriage return with line feed each make one break, so this is three
  // lines of 20.
  EXPECT_EQ(DrawTextW(dc_, u"A\nB\r\nC", -1, &box, 0), 60);
  EXPECT_EQ(DrawTextW(dc_, u"A\nB\r\nC", -1, &box, DT_SINGLELINE), 20);
  EXPECT_EQ(DrawTextW(dc_, u"AB", 0, &box, 0), 0);
  EXPECT_EQ(DrawTextW(dc_, nullptr, -1, &box, 0), 0);
  EXPECT_EQ(DrawTextW(dc_, u"AB", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(nullptr, u"AB", -1, &box, 0), 0);
  // A surrogate pair, and unpaired halves, draw without harm.
  const char16_t odd[] = {0xD842, 0xDFB7, u'x', 0xDC00, 0xD800, 0};
  EXPECT_EQ(DrawTextW(dc_, odd, -1, &box, 0), 20);
  // Five is the number of units before the terminator, so both ways of giving the length cover the
  // same text.
  EXPECT_EQ(DrawTextW(dc_, odd, 5, &box, 0), 20);

  // An explicit count stops early: "AB" with count 1 draws what "A" draws.
  dev::clearScreen(WHITE);
  DrawTextW(dc_, u"AB", 1, &box, 0);
  auto one = snapshot();
  dev::clearScreen(WHITE);
  DrawTextW(dc_, u"A", -1, &box, 0);
  EXPECT_EQ(snapshot(), one);
}

TEST_F(TextTest, FontHeightsMapToCells) {
  // A positive height is the cell height itself, zero selects the default of 12, and a negative
  // one gives the character height.
  auto cell = [](LONG height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    return dev::fontCellHeight(lf);
  };
  EXPECT_EQ(cell(20), 20);
  EXPECT_EQ(cell(0), 12);
  EXPECT_GT(cell(-20), 20);  // the character height excludes the cell's leading
  EXPECT_EQ(cell(INT_MAX), dev::MAX_TEXT_HEIGHT);
  // INT_MIN has no positive counterpart in an int, so the limit must hold without simply negating
  // it.
  EXPECT_EQ(cell(INT_MIN), dev::MAX_TEXT_HEIGHT);
  // The system font uses the default height.
  HGDIOBJ mine = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  RECT box{0, 0, 100, 100};
  EXPECT_EQ(DrawTextW(dc_, u"A", -1, &box, 0), 12);
  SelectObject(dc_, mine);
  // Half-width characters take half a full-width cell.
  EXPECT_EQ(2 * dev::textWidth(u"A", 20), dev::textWidth(u"あ", 20));
}

TEST_F(TextTest, DefaultHeightDoublesOnLargeScreens) {
  // The new device replaces the one SetUp prepared, so the context, font and previous font are
  // taken again below; TearDown releases those and expects nothing left open.
  makeDevice(480, 640);
  EXPECT_EQ(dev::defaultTextHeight(), 24);
  dc_ = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = 20;
  font_ = CreateFontIndirectW(&lf);
  previousFont_ = SelectObject(dc_, font_);
}

TEST_F(TextTest, PaintingCallHonoursItsClip) {
  auto before = snapshot();
  RECT clip{0, 0, 40, 240};
  RECT box{20, 20, 200, 40};
  // The clip ends at x = 40 inside a box that starts at 20, so only a 20 by 20 square changes. The
  // result is still the full line height.
  EXPECT_EQ(dev::drawScreenText(clip, box, u"ＡＢＣＤ", 20, RED, 0, BLACK), 20);
  Changes changed = changesSince(before);
  EXPECT_EQ(changed.bounds.left, 20);
  EXPECT_EQ(changed.bounds.right, 40);
  EXPECT_EQ(changed.bounds.top, 20);
  EXPECT_EQ(changed.bounds.bottom, 40);
}

// The build's glyph table holds exactly what FreeType renders from the font
// file it was made from, and is refused once that file is another.
TEST(GlyphTable, EqualsFreeTypeAndFitsOnlyItsFont) {
  const dev::GlyphTable& table = dev::GLYPH_TABLE;
  if (table.count == 0) GTEST_SKIP() << "the build found no font";
  // Stops here on a mismatch, as comparing glyphs from a different font would only report a
  // failure for entry after entry.
  ASSERT_TRUE(dev::tableFitsFont(table, table.file, table.index)) << "stale glyph table for " << table.file;
  dev::GlyphFace face;
  ASSERT_TRUE(face.open(table.file, table.index, true));
  EXPECT_EQ(face.metrics(), table.metrics);
  std::map<std::pair<int, bool>, FT_Size> sizes;
  for (size_t i = 0; i < table.count; ++i) {
    const dev::TableGlyph& entry = table.glyphs[i];
    // The map inserts a null FT_Size for a new height and weight, and the reference lets the next
    // line fill it in, so each pair is set up once and reused.
    FT_Size& size = sizes[{entry.cellHeight, entry.bold}];
    if (!size) size = face.newSize(entry.cellHeight);
    EXPECT_EQ(dev::tableGlyph(table, entry), face.render(size, entry.cellHeight, entry.bold, entry.c))
        << "U+" << std::hex << static_cast<uint32_t>(entry.c) << std::dec << " at " << entry.cellHeight;
    // Comparing addresses also rules out duplicates: if two entries shared a key, the lookup could
    // return only one and the other would fail.
    EXPECT_EQ(dev::findTableGlyph(table, entry.cellHeight, entry.bold, entry.c), &entry);
  }
  // Neither a 13-pixel cell nor bold at 12 is in the table, and a miss must give null, not a near
  // match.
  EXPECT_EQ(dev::findTableGlyph(table, 13, false, U'A'), nullptr);
  EXPECT_EQ(dev::findTableGlyph(table, 12, true, U'A'), nullptr);

  // Each copy differs from the real table in one recorded property, size or time, so each check is
  // shown to refuse on its own.
  dev::GlyphTable resized = table, touched = table;
  resized.fileSize += 1;
  touched.fileTimeNs += 1;
  EXPECT_FALSE(dev::tableFitsFont(resized, table.file, table.index));
  EXPECT_FALSE(dev::tableFitsFont(touched, table.file, table.index));
  EXPECT_FALSE(dev::tableFitsFont(table, table.file, table.index + 1));
  EXPECT_FALSE(dev::tableFitsFont(table, "/nonexistent/font.ttf", table.index));
}

}  // namespace
