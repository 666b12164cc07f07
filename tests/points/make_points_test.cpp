// make_points_test.cpp - `vtalarm-sim make-points`: places from GPX
// waypoints and CSV lines become the tool's rows; every place that cannot
// become a point as it is (a name code page 932 lacks a character for, a
// name the tool would cut or change, a position outside the area the
// reader accepts, a broken file) is reported with its line and no file is
// written; the world datum is converted with the tool's own conversion.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "files/csv.h"
#include "points/make_points.h"
#include "points/waypoints.h"

namespace {

using testsupport::CommandResult;
using testsupport::runCli;

std::string write(const testsupport::TempDir& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir.path() / name, std::ios::binary) << text;
  return (dir.path() / name).string();
}

}  // namespace

TEST(MakePoints, csvInTheTokyoDatumGivesTheRowsAsWritten) {
  testsupport::TempDir dir;
  // Header in another order, an extra column, a quoted name with a comma.
  std::string csv = write(dir, "p.csv",
                          "\xef\xbb\xbf# my places\r\nlon,note,name,lat\r\n139.9999997222,x,東京駅,35.5555555556\r\n"
                          "139.0,,\"A, \"\"B\"\"\",36.0\r\n\r\n");
  std::string rcm = (dir.path() / "p.rcm").string();
  CommandResult made = runCli({"make-points", csv, rcm, "--datum", "tokyo"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("2 points written"), std::string::npos) << made.out;
  CommandResult rows = runCli({"points", rcm});
  EXPECT_EQ(rows.code, 0) << rows.err;
  EXPECT_EQ(rows.out, "東京駅,503999999,128000000\nA, \"B\",500400000,129600000\n");
  CommandResult degrees = runCli({"points", rcm, "--degrees", "--datum", "tokyo"});
  EXPECT_EQ(degrees.out, "name,lat,lon\n東京駅,35.5555556,139.9999997\n\"A, \"\"B\"\"\",36.0000000,139.0000000\n");
}

TEST(MakePoints, worldDatumIsConvertedAsTheToolConvertsIt) {
  testsupport::TempDir dir;
  // 503000000 / 128000000 arc-ms in the world datum: the tool's own
  // conversion makes it 503011520 / 127988337.
  std::string gpx = write(dir, "w.gpx",
                          "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                          "<wpt lat=\"35.5555555556\" lon=\"139.7222222222\"><name>交差点!!</name></wpt>\n</gpx>\n");
  std::string rcm = (dir.path() / "w.rcm").string();
  ASSERT_EQ(runCli({"make-points", gpx, rcm}).code, 0);
  EXPECT_EQ(runCli({"points", rcm}).out, "交差点!!,503011520,127988337\n");
  // Read back in the world datum, it is the place given (to well below a
  // metre: the printed degrees step by about 1 cm).
  std::string back = runCli({"points", rcm, "--degrees"}).out;
  ASSERT_EQ(back.rfind("name,lat,lon\n交差点!!,", 0), 0u) << back;
  std::vector<std::string> fields = sim::splitCsvLine(back.substr(13, back.size() - 14));
  ASSERT_EQ(fields.size(), 3u) << back;
  EXPECT_NEAR(std::stod(fields[1]), 35.5555555556, 2e-7);
  EXPECT_NEAR(std::stod(fields[2]), 139.7222222222, 2e-7);
  // An existing file is replaced only when asked.
  CommandResult again = runCli({"make-points", gpx, rcm});
  EXPECT_EQ(again.code, 2);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_EQ(runCli({"make-points", gpx, rcm, "--force"}).code, 0);
}

TEST(MakePoints, misfitsAreReportedWithTheirLineAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // part of the message
  };
  const Case cases[] = {
      {"a character code page 932 lacks", "name,lat,lon\nok,35.6,139.7\nTea ☕,35.6,139.7\n",
       "p.csv:3: the name \"Tea ☕\" has the character \"☕\""},
      {"a name the tool would cut", "name,lat,lon\n" + std::string("東京タワー東京タワー東京タワー東京タワー東京タワー東京タワー東京タワー") + ",35.6,139.7\n",
       "p.csv:2: the name \"東京タワー東京タワー東京タワー東京タワー東京タワー東京タワー東京タワー\" is 70 bytes"},
      {"an empty name", "name,lat,lon\n,35.6,139.7\n", "p.csv:2: the name is empty"},
      {"outside the area", "name,lat,lon\nParis,48.85,2.35\n", "p.csv:2: \"Paris\" at 48.850000,2.350000 lies outside"},
      {"no number", "name,lat,lon\nA,north,139.7\n", "p.csv:2: the latitude \"north\" is no number"},
      {"too few fields", "A,35.6\n", "p.csv:1: expected 3 fields"},
      {"no waypoints", "# nothing\n", "p.csv: no waypoints"},
      {"a line end in quotes counts as a line", "name,lat,lon\n\"Tokyo\r\nTower\",35.6,139.7\rTea ☕,35.6,139.7\n",
       "p.csv:4: the name \"Tea ☕\" has the character"},
      {"a quote never closed", "name,lat,lon\nA,35.6,139.7\n\"B,35.6,139.7\nC,35.6,139.7\n",
       "p.csv:3: a quote opened on this line is never closed"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    std::string csv = write(dir, "p.csv", c.text);
    std::string rcm = (dir.path() / "p.rcm").string();
    CommandResult r = runCli({"make-points", csv, rcm});
    EXPECT_EQ(r.code, 2) << c.what;
    EXPECT_NE(r.err.find(csv.substr(0, csv.size() - 5) + c.expected), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(rcm)) << c.what;
  }
}

TEST(MakePoints, brokenOrForeignWaypointFilesAreNamedInPlainWords) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"cut.gpx", "<gpx version=\"1.1\">\n<wpt lat=\"35\" lon=\"139\"><name>A</name>", "the file ends inside an element"},
      {"csv.gpx", "name,lat,lon\nA,35,139\n", "this is a CSV file, not an XML (GPX) file"},
      {"zip.gpx", std::string("\x1f\x8b\x08\x00\x00\x00", 6), "this is a gzip-compressed file"},
      {"track.gpx", "<gpx><trk><trkseg><trkpt lat=\"35\" lon=\"139\"/></trkseg></trk></gpx>",
       "no <wpt> waypoints in the file (it holds a track or route"},
      {"kml.gpx", "<kml><Placemark/></kml>", "this is no GPX file: it starts with <kml>"},
      {"broken.kml", "<kml>\n<Placemark>\n<name>A<name></Placemark></kml>",
       "broken.kml:3: an element is closed by the wrong end tag"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    std::string file = write(dir, c.name, c.text);
    CommandResult r = runCli({"make-points", file, (dir.path() / "p.rcm").string()});
    EXPECT_EQ(r.code, 2) << c.name;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find("No document element"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Could not determine"), std::string::npos) << r.err;
  }
}

TEST(MakePoints, csvFieldsSplitAndQuoteAsCsvDoes) {
  EXPECT_EQ(sim::splitCsvLine(" a , \"b,c\" ,\"d\"\"e\",,"), (std::vector<std::string>{"a", "b,c", "d\"e", "", ""}));
  EXPECT_EQ(sim::csvField("plain name"), "plain name");
  EXPECT_EQ(sim::csvField("#1 gate"), "\"#1 gate\"");  // else a comment line when it comes first
  EXPECT_EQ(sim::csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(sim::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(sim::splitCsvLine(sim::csvField("x, \"y\" ")), std::vector<std::string>{"x, \"y\" "});
}

// make-points takes names of up to 63 bytes in code page 932 and refuses
// longer ones (the tool would cut them): a double-byte character ending at
// byte 63 fits, one ending at byte 64 does not.
TEST(MakePoints, namesAroundTheLimitFitOrAreRefusedWhole) {
  struct Case {
    std::string name;
    bool fits;
  };
  const std::vector<Case> cases = {
      {std::string(60, 'n') + "東", true},   // 62 bytes
      {std::string(61, 'n') + "東", true},   // 63: the character ends at the limit
      {std::string(62, 'n') + "東", false},  // 64: it ends past it
      {std::string(62, 'n') + "ｶ", true},    // 63: half-width katakana is one byte
      {std::string(63, 'n'), true},
      {std::string(64, 'n'), false},
  };
  for (const Case& c : cases) {
    sim::Waypoint w;
    w.name = c.name;
    w.lat = 35.6;
    w.lon = 139.7;
    w.line = 2;
    sim::MadePoints made = sim::makePointRecords({w}, sim::PointDatum::World, "p.csv");
    EXPECT_EQ(made.problems.empty(), c.fits) << c.name.size() << " bytes of UTF-8: " << c.name;
    EXPECT_EQ(made.records.size(), c.fits ? 1u : 0u) << c.name;
  }
}
