// point_row_test.cpp - splitting rows from the right, and reading rows out
// of a list without overrunning the row buffer.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "points/point_row.h"
#include "points_fixture.h"

namespace {

// Checks how a row of the form name,longitude,latitude is taken apart and how it is read from the
// list. The table drives two splitters over the same rows: splitPointRow, which copies the fields
// into a PointFields, and findPointRowParts, which works on the row in place and must agree with
// it. The list tests need the tool's controls and so run on the device fixture, while the
// splitting needs only strings. Sizes are taken from POINT_ROW_UNITS and POINT_NUMBER_UNITS, both
// of which include the terminating zero.
struct SplitCase {
  const char16_t* row;
  int complete;
  const char16_t* name;
  const char16_t* lonText;
  const char16_t* latText;
  LONG lon;
  LONG lat;
};

// Commas count from the right, so any further ones stay in the name. A number is an optional
// leading minus and one to ten digits. If either number is bad, both values are 0, though the
// texts are still filled: "x,5039a9999,128000000" gives latitude 0. With one comma, the text
// behind it lands in lonText and latText stays empty.
const SplitCase SPLIT_CASES[] = {
    {u"東京駅,503999999,128000000", 1, u"東京駅", u"503999999", u"128000000", 503999999, 128000000},
    {u",503999999,128000000", 1, u"", u"503999999", u"128000000", 503999999, 128000000},
    {u"A,B,503999999,128000000", 1, u"A,B", u"503999999", u"128000000", 503999999, 128000000},
    {u",,,503999999,83893770", 1, u",,", u"503999999", u"83893770", 503999999, 83893770},
    {u"a\nb,1,-2", 1, u"a\nb", u"1", u"-2", 1, -2},
    // Ten digits may pass the 32-bit range: held at its ends.
    {u"x,9999999999,-9999999999", 1, u"x", u"9999999999", u"-9999999999", 2147483647, -2147483647 - 1},
    {u"x,2147483647,-2147483648", 1, u"x", u"2147483647", u"-2147483648", 2147483647, -2147483647 - 1},
    {u"x,-0,0000000007", 1, u"x", u"-0", u"0000000007", 0, 7},
    {u"x,-,1", 0, u"x", u"-", u"1", 0, 0},
    // Rows without two numbers at the end.
    {u"no commas", 0, u"no commas", u"", u"", 0, 0},
    {u"x,503999999", 0, u"x", u"503999999", u"", 0, 0},
    {u"x,503999999,", 0, u"x", u"503999999", u"", 0, 0},
    {u"x,5039a9999,128000000", 0, u"x", u"5039a9999", u"128000000", 0, 0},
    {u"x,12345678901,1", 0, u"x", u"12345678901", u"1", 0, 0},
    {u"x,1, 2", 0, u"x", u"1", u" 2", 0, 0},
    {u"x,1-2,3", 0, u"x", u"1-2", u"3", 0, 0},
    {u"x,3,--5", 0, u"x", u"3", u"--5", 0, 0},
    {u"-1,-2", 0, u"-1", u"-2", u"", 0, 0},
    // The same edges behind a name long enough that ten digits and the
    // unit before them always lie inside the row.
    {u"long name,1234567890,-1234567890", 1, u"long name", u"1234567890", u"-1234567890", 1234567890, -1234567890},
    {u"long name,-2147483649,2147483648", 1, u"long name", u"-2147483649", u"2147483648", -2147483647 - 1,
     2147483647},
    {u"long name,5,7", 1, u"long name", u"5", u"7", 5, 7},
    {u"long name,12345678901,1", 0, u"long name", u"12345678901", u"1", 0, 0},
    {u"long name,1,12345678901", 0, u"long name", u"1", u"12345678901", 0, 0},
    {u"long name,1,-", 0, u"long name", u"1", u"-", 0, 0},
    {u"long name,1,x5", 0, u"long name", u"1", u"x5", 0, 0},
    {u"long name 12345678,9", 0, u"long name 12345678", u"9", u"", 0, 0},
    {u"", 0, u"", u"", u"", 0, 0},
};

}  // namespace

TEST(PointRow, SplitsFromTheRight) {
  for (const SplitCase& c : SPLIT_CASES) {
    SCOPED_TRACE(dev::utf8(c.row));
    PointFields f;
    EXPECT_EQ(splitPointRow(c.row, &f), c.complete);
    EXPECT_EQ(std::u16string(f.name), c.name);
    EXPECT_EQ(std::u16string(f.lonText), c.lonText);
    EXPECT_EQ(std::u16string(f.latText), c.latText);
    EXPECT_EQ(f.lon, c.lon);
    EXPECT_EQ(f.lat, c.lat);
    // The proximity pass's split in place finds the same fields.
    PointRowParts parts;
    int length = static_cast<int>(std::char_traits<char16_t>::length(c.row));
    // The length is passed along because this split is given the row's extent instead of looking
    // for its end.
    ASSERT_EQ(findPointRowParts(c.row, length, &parts), c.complete);
    // For an incomplete row only the result is compared; the parts are not looked at.
    if (!c.complete) continue;
    // The name is not copied: it is the first nameLength units of the row itself.
    EXPECT_EQ(std::u16string(c.row, static_cast<size_t>(parts.nameLength)), c.name);
    EXPECT_EQ(parts.lon, c.lon);
    EXPECT_EQ(parts.lat, c.lat);
  }
}

TEST(PointRow, LongestRowsFitTheirFields) {
  // The two numbers with their commas take 20 units, so the row has POINT_ROW_UNITS - 1 and fills
  // a row buffer to its terminating zero.
  std::u16string name(POINT_ROW_UNITS - 1 - 20, u'n');
  std::u16string row = name + u",539999999,164999999";
  ASSERT_EQ(row.size(), static_cast<size_t>(POINT_ROW_UNITS - 1));
  PointFields f;
  EXPECT_EQ(splitPointRow(row.c_str(), &f), 1);
  EXPECT_EQ(std::u16string(f.name), name);
  EXPECT_EQ(f.lat, 164999999);
  // A field too long for its buffer is cut, and the row is not complete.
  std::u16string longField = u"x,1," + std::u16string(40, u'9');
  EXPECT_EQ(splitPointRow(longField.c_str(), &f), 0);
  // One unit of the field is left for the terminating zero, so fewer than the 40 digits survive.
  EXPECT_EQ(std::u16string(f.latText), std::u16string(POINT_NUMBER_UNITS - 1, u'9'));
  // A null row is answered with 0, like a row that is not complete.
  EXPECT_EQ(splitPointRow(nullptr, &f), 0);
}

class PointRowListTest : public testsupport::DeviceFixture {};

TEST_F(PointRowListTest, ReadsRowsThatFitTheBuffer) {
  runNative([] {
    pointstest::makeToolControls();
    std::string fits(POINT_ROW_UNITS - 1, 'a');
    std::string tooLong(POINT_ROW_UNITS, 'b');
    pointstest::setRows({"a,1,2", fits, tooLong});
    WCHAR row[POINT_ROW_UNITS + 8];
    // Marks the first unit behind the buffer's nominal size. The row that is too long has
    // POINT_ROW_UNITS letters, so copying it whole would put its terminating zero exactly here.
    row[POINT_ROW_UNITS] = u'#';
    EXPECT_EQ(readPointRow(AppState.pointList, 0, row), 5);
    EXPECT_EQ(std::u16string(row), u"a,1,2");
    EXPECT_EQ(readPointRow(AppState.pointList, 1, row), POINT_ROW_UNITS - 1);
    EXPECT_EQ(dev::utf8(row), fits);
    EXPECT_EQ(readPointRow(AppState.pointList, 2, row), -1);
    // The refused row leaves an empty string, not the text of the row read before it.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[POINT_ROW_UNITS], u'#');
    // Three rows have the indexes 0 to 2, so 3 is the first one past the end. A bad index and a
    // row that is too long give the same -1.
    EXPECT_EQ(readPointRow(AppState.pointList, 3, row), -1);
    EXPECT_EQ(readPointRow(AppState.pointList, -1, row), -1);
    return 0;
  });
}
