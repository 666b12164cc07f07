// proximity_test.cpp - the proximity pass driven directly: the distance
// against independently computed values, the threshold ladder of every
// style as one table of passes (crossings, equality, jumps, deferral,
// long lists, first pass after a load, sound off, moving away), and the
// rows and texts the pass must survive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm/proximity.h"
#include "app/app_state.h"
#include "controls/controls.h"
#include "device_fixture.h"
#include "main_window.h"

namespace {

const LONG HERE_LON = 503068860;
const LONG HERE_LAT = 128482120;

// Distances of coordinate pairs, computed outside this code base with
// Python's float arithmetic (IEEE double, the same operations in the same
// order: dLon*1.03 and dLat*1.1363636363636362 each squared with pow, the
// sum's square root times 0.24390243902439027, truncated) and written here
// as literals. The notes say what a wrong implementation would give.
TEST(ProximityDistance, matchesValuesComputedIndependently) {
  struct Case {
    LONG fromLon, fromLat, toLon, toLat, expected;
    const char* note;
  } cases[] = {
      {HERE_LON, HERE_LAT, HERE_LON, HERE_LAT, 0, "same place"},
      {HERE_LON, HERE_LAT, HERE_LON, 128462276, 5500, "exactly on the 500 m threshold"},
      {HERE_LON, HERE_LAT, HERE_LON, 128478061, 1124, "1124.9999999999998; 25/22 as the factor gives 1125"},
      {HERE_LON, HERE_LAT, HERE_LON, 128498356, 4499, "north of the point; 25/22 gives 4500"},
      {HERE_LON, HERE_LAT, 502968860, HERE_LAT, 25121, "longitude only; factors swapped give 27716"},
      {HERE_LON, HERE_LAT, 503105860, 128430120, 17149, "both; factors swapped give 16607"},
      {HERE_LON, HERE_LAT, 503000000, 128400000, 28588, "both, 28588.395913962133"},
      {HERE_LON, HERE_LAT, 0, 0, 131301871, "a row whose numbers were not numbers"},
      {2000000000, HERE_LAT, -2000000000, HERE_LAT, 1004878048, "32-bit wrap would give 74101540"},
      {2147483647, 2147483647, -2147483648, -2147483648, 1606627466, "widest pair; 32-bit wrap gives 0"},
      {-2147483648, 2147483647, 2147483647, -2147483648, 1606627466, "widest pair, mixed signs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proximityDistance(c.fromLon, c.fromLat, c.toLon, c.toLat), c.expected) << c.note;
  }
}

// A latitude offset from HERE that gives exactly distance n (every n is
// reached: one unit of latitude adds about 0.277 to the distance).
LONG latitudeFor(LONG n) {
  LONG d = (LONG)((long long)n * 451 / 125) - 4;
  if (d < 0) d = 0;
  while (proximityDistance(HERE_LON, HERE_LAT, HERE_LON, HERE_LAT - d) < n) ++d;
  EXPECT_EQ(proximityDistance(HERE_LON, HERE_LAT, HERE_LON, HERE_LAT - d), n);
  return HERE_LAT - d;
}

// The ladder as it announces itself: threshold, text in front of the name,
// alarm level, and which styles run the step.
enum : unsigned { PLAIN = 1, DOUBLE = 2, TRIPLE = 4, ALL = 7 };
struct LadderStep {
  LONG threshold;
  const char16_t* prefix;
  int level;
  unsigned styles;
};
const LadderStep LADDER[] = {
    {103000, u"10km ", 1, ALL},      {51000, u"5 km ", 1, ALL},         {11000, u"1 km ", 2, ALL},
    {5500, u"500m ", 3, PLAIN},      {1500, u"100m ", 4, PLAIN},        {9500, u"900m ", 2, TRIPLE},
    {8500, u"800m ", 2, TRIPLE},     {7500, u"700m ", 2, TRIPLE},       {6500, u"600m ", 2, TRIPLE},
    {5500, u"500m ", 2, TRIPLE},     {5000, u"450m ", 3, DOUBLE | TRIPLE}, {4500, u"400m ", 3, DOUBLE | TRIPLE},
    {4000, u"350m ", 3, DOUBLE | TRIPLE}, {3500, u"300m ", 3, DOUBLE | TRIPLE}, {3000, u"250m ", 3, DOUBLE | TRIPLE},
    {2500, u"200m ", 3, DOUBLE | TRIPLE}, {2000, u"150m ", 3, DOUBLE | TRIPLE}, {1500, u"125m ", 4, DOUBLE | TRIPLE},
    {1250, u"100m ", 4, DOUBLE | TRIPLE}, {1000, u"75m ", 4, DOUBLE | TRIPLE},  {750, u"50m ", 4, DOUBLE | TRIPLE},
    {500, u"25m ", 4, DOUBLE | TRIPLE},   {250, u"0m ", 4, DOUBLE | TRIPLE},
};

const char16_t* const STYLE_NAMES[] = {u"Tower", u"Gate!!", u"Pass!!!"};
const char16_t* const UNCHANGED_TEXT = u"(before)";
const LONG UNCHANGED_COUNTDOWN = 2;

// One pass: the distance of every row, and what it must leave behind.
// text null: no step fires (alertText, alertCountdown stay, no sound).
struct Pass {
  std::vector<LONG> distances;
  const char16_t* text = nullptr;
  std::u16string name;  // appended to text
  LONG index = -1;
  int sound = 0;
  std::vector<LONG> stored;  // lastDistance afterwards; empty: the distances
};

struct Case {
  std::string what;
  std::vector<std::u16string> names;
  std::vector<LONG> start;  // lastDistance before the first pass
  std::vector<Pass> passes;
  int soundEnabled = 1;
};

Pass fires(std::vector<LONG> distances, const char16_t* prefix, std::u16string name, LONG index, int level,
           std::vector<LONG> stored = {}) {
  return Pass{std::move(distances), prefix, std::move(name), index, level, std::move(stored)};
}
Pass quiet(std::vector<LONG> distances, std::vector<LONG> stored = {}) {
  Pass p;
  p.distances = std::move(distances);
  p.stored = std::move(stored);
  return p;
}

std::vector<Case> ladderCases() {
  std::vector<Case> cases;
  // Every step of every style alone: just across, and equal on either side.
  for (unsigned style = 0; style < 3; ++style) {
    std::u16string name = STYLE_NAMES[style];
    for (const LadderStep& s : LADDER) {
      if (!(s.styles & (1u << style))) continue;
      std::string at = "style " + std::to_string(style) + " at " + std::to_string(s.threshold);
      cases.push_back({at + ": crossing fires", {name}, {s.threshold + 1},
                       {fires({s.threshold - 1}, s.prefix, name, 0, s.level)}});
      cases.push_back({at + ": reaching the threshold does not fire", {name}, {s.threshold + 1},
                       {quiet({s.threshold})}});
      cases.push_back({at + ": leaving from the threshold does not fire", {name}, {s.threshold},
                       {quiet({s.threshold - 1})}});
    }
  }
  std::u16string plain = STYLE_NAMES[0], twice = STYLE_NAMES[1], thrice = STYLE_NAMES[2];
  cases.push_back({"plain jump 120000 to 3000 ends with 500 m", {plain}, {120000},
                   {fires({3000}, u"500m ", plain, 0, 3)}});
  cases.push_back({"plain 5600 to 5500 to 5499: nothing", {plain}, {5600}, {quiet({5500}), quiet({5499})}});
  cases.push_back({"!!! 10000 to 6000: steps 6 to 9, not step 3", {thrice}, {10000},
                   {fires({6000}, u"600m ", thrice, 0, 2)}});
  cases.push_back({"!! 5100 to 4900", {twice}, {5100}, {fires({4900}, u"450m ", twice, 0, 3)}});
  cases.push_back({"!!! and plain 5600 to 5400", {thrice, plain}, {5600, 5600},
                   {fires({5400, 120000}, u"500m ", thrice, 0, 2)}});
  cases.push_back({"!! 1600 to 300 to 200", {twice}, {1600},
                   {fires({300}, u"25m ", twice, 0, 4), fires({200}, u"0m ", twice, 0, 4)}});
  cases.push_back({"moving away across every threshold", {plain, thrice}, {100, 100},
                   {quiet({120000, 120000}), quiet({120000, 120000})}});
  // The next pass compares with what the first one recorded.
  cases.push_back({"first pass after a load only records", {plain, twice}, {0, 0},
                   {quiet({400, 3100}), fires({300, 2900}, u"250m ", twice, 1, 3)}});
  // The first pass: row 0 fires, then row 1 fires and raises row 0's entry.
  cases.push_back({"two rows cross together: announced last first", {plain, u"Bridge"}, {5600, 5600},
                   {fires({4000, 4000}, u"500m ", u"Bridge", 1, 3, {14000, 4000}),
                    fires({4000, 4000}, u"500m ", plain, 0, 3), quiet({4000, 4000})}});
  cases.push_back({"three rows cross together", {u"A", u"B", u"C"}, {5600, 5600, 5600},
                   {fires({4000, 4000, 4000}, u"500m ", u"C", 2, 3, {14000, 14000, 4000}),
                    fires({4000, 4000, 4000}, u"500m ", u"B", 1, 3, {14000, 4000, 4000}),
                    fires({4000, 4000, 4000}, u"500m ", u"A", 0, 3), quiet({4000, 4000, 4000})}});
  Case off{"sound option off: text and countdown, no sound", {plain}, {5600}, {fires({5400}, u"500m ", plain, 0, 0)}};
  off.soundEnabled = 0;
  cases.push_back(off);
  Case two{"sound option 2 is not on", {plain}, {5600}, {fires({5400}, u"500m ", plain, 0, 0)}};
  two.soundEnabled = 2;
  cases.push_back(two);
  // 350 rows: only rows 0 to 299 are read; row 299 still alarms.
  Case many{"350 rows", {}, {}, {}};
  std::vector<LONG> far(350, 120000), near299(350, 120000);
  for (int i = 300; i < 350; ++i) far[i] = near299[i] = 3000;
  near299[299] = 3000;
  std::vector<LONG> stored(far.begin(), far.begin() + 300), stored299 = stored;
  stored.push_back(0);
  stored299[299] = 3000;
  stored299.push_back(0);
  for (int i = 0; i < 350; ++i) many.names.push_back(u"P" + dev::utf16(std::to_string(i)));
  many.start.assign(300, 120000);
  many.passes = {quiet(far, stored), fires(near299, u"500m ", u"P299", 299, 3, stored299)};
  cases.push_back(many);
  return cases;
}

class ProximityTest : public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    resetAppState();
  }
  void makeList() {
    AppState.pointList = CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr,
                                         nullptr, nullptr);
  }
  static void setRows(const std::vector<std::u16string>& rows) {
    SendMessageW(AppState.pointList, LB_RESETCONTENT, 0, 0);
    for (const std::u16string& r : rows) SendMessageW(AppState.pointList, LB_ADDSTRING, 0, (LPARAM)r.c_str());
  }
  static std::u16string row(const std::u16string& name, LONG distance) {
    return name + u"," + dev::utf16(std::to_string(HERE_LON)) + u"," + dev::utf16(std::to_string(latitudeFor(distance)));
  }
  std::vector<std::string> soundsSince(size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < d().events.size(); ++i)
      if (d().events[i]["event"] == "sound") out.push_back(d().events[i]["path"].get<std::string>());
    return out;
  }
  // Plays one pass with rows placed at the given distances.
  void pass(const std::vector<std::u16string>& names, const std::vector<LONG>& distances) {
    std::vector<std::u16string> rows;
    for (size_t i = 0; i < names.size(); ++i) rows.push_back(row(names[i], distances[i]));
    setRows(rows);
    AppState.currentLon = HERE_LON;
    AppState.currentLat = HERE_LAT;
    evaluateProximity();
  }
  static std::u16string alertText() { return AppState.alertText; }
  static void setAlertText(const std::u16string& text) {
    text.copy(AppState.alertText, text.size());
    AppState.alertText[text.size()] = 0;
  }
};

TEST_F(ProximityTest, thresholdLadder) {
  std::vector<Case> cases = ladderCases();
  runNative([&] {
    makeList();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      for (LONG& v : AppState.lastDistance) v = 0;
      for (size_t i = 0; i < c.start.size(); ++i) AppState.lastDistance[i] = c.start[i];
      AppState.alarmSoundEnabled = c.soundEnabled;
      for (size_t p = 0; p < c.passes.size(); ++p) {
        SCOPED_TRACE("pass " + std::to_string(p));
        const Pass& expect = c.passes[p];
        setAlertText(UNCHANGED_TEXT);
        AppState.alertCountdown = UNCHANGED_COUNTDOWN;
        AppState.alertIndex = 77;
        size_t events = d().events.size();
        pass(c.names, expect.distances);
        std::vector<std::string> sounds = soundsSince(events);
        if (expect.text) {
          EXPECT_EQ(dev::utf8(alertText()), dev::utf8(expect.text + expect.name));
          EXPECT_EQ(AppState.alertCountdown, 6);
        } else {
          EXPECT_EQ(dev::utf8(alertText()), dev::utf8(UNCHANGED_TEXT));
          EXPECT_EQ(AppState.alertCountdown, UNCHANGED_COUNTDOWN);
        }
        EXPECT_EQ(AppState.alertIndex, expect.index);
        if (expect.sound) {
          EXPECT_EQ(sounds, std::vector<std::string>{"\\Windows\\Alarm" + std::to_string(expect.sound) + ".wav"});
        } else {
          EXPECT_TRUE(sounds.empty());
        }
        std::vector<LONG> stored = expect.stored.empty() ? expect.distances : expect.stored;
        std::vector<LONG> actual(AppState.lastDistance, AppState.lastDistance + stored.size());
        EXPECT_EQ(actual, stored);
      }
    }
    return 0;
  });
}

// The style left behind is the last row's; an empty list changes nothing.
TEST_F(ProximityTest, emptyListAndStyleOfTheLastRow) {
  runNative([&] {
    makeList();
    AppState.currentLon = HERE_LON;
    AppState.currentLat = HERE_LAT;
    AppState.alertIndex = 5;
    AppState.alertCountdown = 3;
    evaluateProximity();
    EXPECT_EQ(AppState.alertIndex, 5);
    EXPECT_EQ(AppState.alertCountdown, 3);
    AppState.lastDistance[0] = 5600;
    pass({u"Gate!!!", u"Tower", u"Gate!!"}, {5400, 5400, 120000});
    EXPECT_EQ(AppState.alertStyle, 1);
    EXPECT_EQ(AppState.alertIndex, 0);
    return 0;
  });
  EXPECT_EQ(eventsNamed("sound").size(), 1u);
}

// A list that reports an error for its count: only alertIndex is reset.
LRESULT CALLBACK brokenList(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == LB_GETCOUNT) return LB_ERR;
  return DefWindowProcW(h, m, w, l);
}

TEST_F(ProximityTest, listCountErrorOnlyResetsTheAlertIndex) {
  runNative([&] {
    AppState.pointList = testsupport::makeMainWindow(
        {.className = u"broken_list", .proc = brokenList, .style = 0, .x = 0, .y = 0, .width = 10, .height = 10});
    AppState.currentLon = HERE_LON;
    AppState.currentLat = HERE_LAT;
    AppState.alertIndex = 4;
    AppState.alertCountdown = 3;
    AppState.lastDistance[0] = 5600;
    evaluateProximity();
    EXPECT_EQ(AppState.alertIndex, -1);
    EXPECT_EQ(AppState.alertCountdown, 3);
    EXPECT_EQ(AppState.lastDistance[0], 5600);
    return 0;
  });
}

// Rows the file reader would not write, and names that do not fit the
// alert text.
TEST_F(ProximityTest, oddRowsAndLongNames) {
  runNative([&] {
    makeList();
    AppState.currentLon = HERE_LON;
    AppState.currentLat = HERE_LAT;
    std::u16string lat = dev::utf16(std::to_string(latitudeFor(5400)));
    std::u16string lon = dev::utf16(std::to_string(HERE_LON));
    struct Case {
      const char* what;
      std::u16string row;
      std::u16string text;  // empty: the row is skipped
    } cases[] = {
        {"empty name", u"," + lon + u"," + lat, u"500m "},
        {"name with commas", u"Kita, Minami," + lon + u"," + lat, u"500m Kita, Minami"},
        {"58 units behind a 5-unit prefix fit exactly", std::u16string(58, u'a') + u"," + lon + u"," + lat,
         u"500m " + std::u16string(58, u'a')},
        {"latitude missing", u"Tower," + lon, u""},
        {"not a number", u"Tower," + lon + u",12x", u""},
        {"no comma at all", u"Tower", u""},
        {"longer than the row buffer", std::u16string(120, u'n') + u"," + lon + u"," + lat, u""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      setRows({c.row});
      AppState.lastDistance[0] = 5600;
      setAlertText(u"-");
      evaluateProximity();
      if (!c.text.empty()) {
        EXPECT_EQ(dev::utf8(alertText()), dev::utf8(c.text));
        EXPECT_EQ(AppState.lastDistance[0], 5400);
      } else {
        EXPECT_EQ(alertText(), u"-");
        EXPECT_EQ(AppState.alertIndex, -1);
        EXPECT_EQ(AppState.lastDistance[0], 5600);  // skipped rows keep their entry
      }
    }
    // Longer names are cut to the 63 units alertText holds, and a
    // surrogate pair that would be split there is left out whole.
    std::u16string long59(59, u'b');
    setRows({long59 + u"," + lon + u"," + lat});
    AppState.lastDistance[0] = 5600;
    evaluateProximity();
    EXPECT_EQ(alertText(), u"500m " + std::u16string(58, u'b'));
    std::u16string pairAtCut = std::u16string(57, u'c') + u"\U00020B9F" + u"d";  // pair at units 62 and 63
    setRows({pairAtCut + u"," + lon + u"," + lat});
    AppState.lastDistance[0] = 5600;
    evaluateProximity();
    EXPECT_EQ(alertText(), u"500m " + std::u16string(57, u'c'));
    std::u16string pairBeforeCut = std::u16string(56, u'e') + u"\U00020B9F" + u"fg";  // pair at 61 and 62
    setRows({pairBeforeCut + u"," + lon + u"," + lat});
    AppState.lastDistance[0] = 5600;
    evaluateProximity();
    EXPECT_EQ(alertText(), u"500m " + std::u16string(56, u'e') + u"\U00020B9F");
    return 0;
  });
}

// Far-away and garbage coordinates never look near: no wrap round.
TEST_F(ProximityTest, farPointsStayFar) {
  runNative([&] {
    makeList();
    setRows({u"Far,-2000000000,128482120", u"Edge,-2147483648,-2147483648"});
    AppState.currentLon = 2000000000;
    AppState.currentLat = 128482120;
    AppState.lastDistance[0] = 2147483647;
    AppState.lastDistance[1] = 2147483647;
    evaluateProximity();
    EXPECT_EQ(AppState.lastDistance[0], 1004878048);
    EXPECT_EQ(AppState.alertIndex, -1);
    AppState.currentLon = 2147483647;
    AppState.currentLat = 2147483647;
    evaluateProximity();
    EXPECT_EQ(AppState.lastDistance[1], 1606627466);
    EXPECT_EQ(AppState.alertIndex, -1);
    return 0;
  });
}

// The deferral raise of an entry already at the top of the range stays
// there instead of overflowing: a row far beyond every threshold that then
// fires twice in one pass (two steps) leaves the right entry behind.
TEST_F(ProximityTest, deferralRaiseSaturates) {
  runNative([&] {
    makeList();
    AppState.lastDistance[0] = 2147483647;
    pass({u"Tower"}, {3000});
    EXPECT_EQ(dev::utf8(alertText()), "500m Tower");
    EXPECT_EQ(AppState.lastDistance[0], 3000);
    return 0;
  });
}

}  // namespace
