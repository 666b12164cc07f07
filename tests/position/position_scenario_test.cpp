// position_scenario_test.cpp - the whole road from the stand-in host's
// screen to the tool's coordinate label, played as scenarios: the six
// sampling modes, the `position`, `drive` and `host` steps, the host's
// executable and start, and the checks of those steps' values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "device_fixture.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace {

using sim::Json;

struct Label {
  uint64_t ms;
  std::string text;
};

class ScenarioTest : public ::testing::Test {
 protected:
  sim::RunResult play(const std::string& json) {
    sim::Scenario s = sim::parseScenario(json, "test.json", folder.path());
    sim::RunOptions options;
    options.outDir = folder.path() / "out";
    sim::RunResult r = sim::runScenario(s, options);
    EXPECT_EQ(r.status, 0) << r.problem;
    return r;
  }
  // The coordinate label's texts that hold a position, in order.
  static std::vector<Label> coordLabels(const sim::RunResult& r) {
    std::vector<Label> out;
    for (const Json& e : r.events) {
      if (e["event"] != "label" || e["control"] != "coord") continue;
      std::string text = e["text"].get<std::string>();
      if (text.empty() || (!isdigit(static_cast<unsigned char>(text[0])) && text[0] != '-')) continue;
      out.push_back({static_cast<uint64_t>(std::llround(e["t"].get<double>() * 1000)), text});
    }
    return out;
  }
  static std::vector<Json> named(const sim::RunResult& r, const std::string& name) {
    std::vector<Json> out;
    for (const Json& e : r.events)
      if (e["event"] == name) out.push_back(e);
    return out;
  }
  testsupport::TempDir folder;
};

std::string scenario(int width, bool clearType, const char* layout, const std::string& timeline, int end) {
  return R"({"device": {"screen": {"width": )" + std::to_string(width) + R"(, "height": )" +
         std::to_string(width == 240 ? 320 : 640) + R"(}, "clearType": )" + (clearType ? "true" : "false") +
         R"(}, "host": {"running": true, "layout": ")" + layout +
         R"(", "position": {"lon": "139°44′28.86", "lat": "35°41′22.12"}},
      "timeline": [)" + timeline + R"(], "end": )" + std::to_string(end) + "}";
}

// Each mode reads the host's read-outs into the label on the first tick;
// with layout b the first tick reads the phase-0 places, fails and flips
// the phase, and the second one reads.
TEST_F(ScenarioTest, everyModeReadsTheHostIntoTheLabel) {
  struct Case {
    int mode, width;
    bool clearType;
    const char* layout;
    uint64_t firstLabelMs;
  } cases[] = {
      {1, 240, false, "a", 998}, {2, 240, true, "a", 998},  {3, 480, false, "b", 1996},
      {4, 480, true, "b", 1996}, {5, 480, false, "a", 998}, {6, 480, true, "a", 998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    sim::RunResult r = play(scenario(c.width, c.clearType, c.layout, "", 4));
    std::vector<Label> labels = coordLabels(r);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].text, "503068860,128482120");
    EXPECT_EQ(labels[0].ms, c.firstLabelMs);
    ASSERT_EQ(named(r, "hostStart").size(), 1u);
  }
}

// The label emits an event only when its text changes.
std::vector<std::string> changes(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts)
    if (out.empty() || out.back() != t) out.push_back(t);
  return out;
}

std::string hookEvents(const std::vector<Json>& hooks) {
  std::string out;
  for (const Json& e : hooks)
    out += std::to_string(std::llround(e["t"].get<double>() * 1000)) + (e["installed"].get<bool>() ? " on; " : " off; ");
  return out;
}

// The read-out value the host shows for a position: whole hundredths.
LONG shown(int64_t arcMs) { return static_cast<LONG>(arcMs / 10 * 10); }

TEST_F(ScenarioTest, driveMovesTheReadoutsOnceASecond) {
  const int64_t lon0 = 503068860, lat0 = 128482120, lon1 = 503100000, lat1 = 128400000;
  std::string drive = R"({"at": 2, "drive": {"from": {"lon": "139°44′28.86", "lat": "35°41′22.12"},
                                              "to": {"lon": 503100000, "lat": 128400000}, "seconds": 9.5}})";
  sim::RunResult r = play(scenario(240, false, "a", drive, 15));
  std::vector<std::string> expected, got;
  for (uint64_t t = 998; t < 15000; t += 998) {
    // The last update at or before the tick: at 2 s + k s, and at 11.5 s.
    int64_t elapsed = t < 2000 ? 0 : std::min<int64_t>((t - 2000) / 1000 * 1000, 9500);
    if (t >= 11500) elapsed = 9500;
    int64_t lon = lon0 + (lon1 - lon0) * elapsed / 9500, lat = lat0 + (lat1 - lat0) * elapsed / 9500;
    expected.push_back(std::to_string(shown(lon)) + "," + std::to_string(shown(lat)));
  }
  for (const Label& l : coordLabels(r)) got.push_back(l.text);
  EXPECT_EQ(got, changes(expected));
  EXPECT_EQ(got.back(), "503100000,128400000");
}

TEST_F(ScenarioTest, driveFollowsATrackFile) {
  std::ofstream(folder.path() / "track.csv") << "# seconds,lon,lat\n"
                                                "0,503000000,128000000\n"
                                                "\n"
                                                "1.5, 139°43′21.00 ,35°33′21.00\r\n"
                                                "3,503002000,128002000\n";
  sim::RunResult r = play(scenario(240, false, "a", R"({"at": 1.5, "drive": {"track": "track.csv"}})", 6));
  std::vector<std::string> got;
  for (const Label& l : coordLabels(r)) got.push_back(std::to_string(l.ms) + " " + l.text);
  std::vector<std::string> expected = {
      "998 503068860,128482120",
      "1996 503000000,128000000",  // shown from 1.5 s
      "3992 503001000,128001000",  // from 3 s
      "4990 503002000,128002000",  // from 4.5 s
  };
  EXPECT_EQ(got, expected);
}

// A position step ends a drive in progress; a malformed read-out fails to
// read and the label keeps its text.
TEST_F(ScenarioTest, positionStepShowsAnyTextAndEndsADrive) {
  std::string timeline = R"({"at": 1.2, "drive": {"from": {"lon": 503000000, "lat": 128000000},
                                                   "to": {"lon": 503100000, "lat": 128100000}, "seconds": 100}},
                            {"at": 2.5, "position": {"lon": 503050000, "lat": "35°41′22.12"}},
                            {"at": 3.5, "position": {"lon": "13944′28.86", "lat": 128482120}})";
  sim::RunResult r = play(scenario(240, false, "a", timeline, 6));
  std::vector<std::string> got;
  for (const Label& l : coordLabels(r)) got.push_back(std::to_string(l.ms) + " " + l.text);
  std::vector<std::string> expected = {
      "998 503068860,128482120", "1996 503000000,128000000", "2994 503050000,128482120",
  };
  EXPECT_EQ(got, expected);
}

TEST_F(ScenarioTest, hostStepChangesTheHostsScreen) {
  // Scale 2 and a drive, so that every successful tick shows a new label:
  // layout b from 3 s (one failed tick, then reads again), the bottom bar
  // away from 6 s (the key option's hook goes), back at 8 s.
  std::string timeline = R"({"at": 0, "drive": {"from": {"lon": 503000000, "lat": 128000000},
                                                 "to": {"lon": 503100000, "lat": 128100000}, "seconds": 100}},
                            {"at": 3, "host": {"layout": "b"}},
                            {"at": 6, "host": {"bottomBar": false}},
                            {"at": 8, "host": {"bottomBar": true}})";
  sim::RunResult r = play(scenario(480, false, "a", timeline, 10));
  std::vector<std::string> labels;
  for (const Label& l : coordLabels(r)) labels.push_back(std::to_string(l.ms));
  // No label at 3992: that tick read layout a's places and failed.
  EXPECT_EQ(labels, (std::vector<std::string>{"998", "1996", "2994", "4990", "5988", "6986", "7984", "8982", "9980"}));
  std::string hooks = hookEvents(named(r, "hook"));
  EXPECT_EQ(hooks.rfind("998 on; 3992 off; 4990 on; 6986 off; 8982 on; ", 0), 0u) << hooks;
}

TEST_F(ScenarioTest, hostStartsFromTheNewestListedExecutable) {
  std::string json = R"({"device": {"files": [
      {"path": "\\Program Files\\Tessarine\\VontraD8.exe", "size": 100},
      {"path": "\\Storage Card\\Program Files\\Tessarine\\vontrad11.EXE", "size": 600000},
      {"path": "\\Program Files\\Tessarine\\VontraD9.exe", "size": 100}]},
      "host": {"running": true}, "end": 2})";
  sim::RunResult r = play(json);
  std::vector<Json> starts = named(r, "hostStart");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["exe"], "\\Storage Card\\Program Files\\Tessarine\\vontrad11.EXE");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "device" / "Program Files" / "Tessarine" / "VontraD10.exe"));
}

TEST_F(ScenarioTest, hostWithoutAListedExecutableGetsVersionTen) {
  sim::RunResult r = play(R"({"host": {"running": true}, "end": 2})");
  std::vector<Json> starts = named(r, "hostStart");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["exe"], "\\Program Files\\Tessarine\\VontraD10.exe");
  std::filesystem::path exe = folder.path() / "out" / "device" / "Program Files" / "Tessarine" / "VontraD10.exe";
  ASSERT_TRUE(std::filesystem::exists(exe));
  EXPECT_EQ(std::filesystem::file_size(exe), 600000u);
}

// A host that is not running shows nothing; a host step starts it later
// and ends it again.
TEST_F(ScenarioTest, hostStepStartsAndEndsTheHost) {
  std::string json = R"({"host": {"running": false, "position": {"lon": "139°44′28.86", "lat": "35°41′22.12"}},
      "timeline": [{"at": 2.5, "host": {"running": true}}, {"at": 5.5, "host": {"running": false}}], "end": 8})";
  sim::RunResult r = play(json);
  std::vector<Json> starts = named(r, "hostStart");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["t"], 2.5);
  std::vector<Label> labels = coordLabels(r);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].ms, 2994u);
  // Reads succeed while it runs; the first tick after its end fails.
  std::string hooks = hookEvents(named(r, "hook"));
  EXPECT_EQ(hooks.rfind("2994 on; 5988 off; ", 0), 0u) << hooks;
}

TEST_F(ScenarioTest, badStepValuesAreRefusedAtLoad) {
  struct Case {
    const char* timeline;
    const char* message;
  } cases[] = {
      {R"({"at": 1, "position": {"lon": 1}})", "timeline[0].position.lat"},
      {R"({"at": 1, "position": {"lon": true, "lat": 1}})", "timeline[0].position.lon: expected arc-milliseconds"},
      {R"({"at": 1, "position": {"lon": 3000000000, "lat": 1}})", "timeline[0].position.lon"},
      {R"({"at": 1, "position": {"lon": 1, "lat": 2, "alt": 3}})", "timeline[0].position.alt"},
      {R"({"at": 1, "drive": {"from": {"lon": "13944′28.86", "lat": 1}, "to": {"lon": 1, "lat": 1}, "seconds": 5}})",
       "timeline[0].drive.from.lon: expected a read-out"},
      {R"({"at": 1, "drive": {"from": {"lon": 1, "lat": 1}, "to": {"lon": 1, "lat": 1}}})", "timeline[0].drive.seconds"},
      {R"({"at": 1, "drive": {"from": {"lon": 1, "lat": 1}, "to": {"lon": 1, "lat": 1}, "seconds": 0}})",
       "timeline[0].drive.seconds"},
      {R"({"at": 1, "drive": {"track": "t.csv", "seconds": 3}})", "timeline[0].drive.seconds"},
      {R"({"at": 1, "host": {"indicator": "yes"}})", "timeline[0].host.indicator"},
      {R"({"at": 1, "host": {"colour": 1}})", "timeline[0].host.colour: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeline);
    std::string json = std::string(R"({"timeline": [)") + c.timeline + "]}";
    try {
      sim::parseScenario(json, "test.json", folder.path());
      ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The drive step reads its track with the replay's reader: a problem names
// the step, the file and the line.
TEST_F(ScenarioTest, badTrackFileStopsTheRunBeforeItStarts) {
  struct Case {
    const char* content;
    const char* message;
  } cases[] = {
      {"0,503000000,128000000\n1,503000000\n", ":2: expected \"time,lon,lat\" (three fields)"},
      {"0,503000000,128000000\nx,503000000,128000000\n", ":2: expected a time in seconds"},
      {"-1,503000000,128000000\n", ":1: expected a time in seconds"},
      {"0,503000000,128000000\n0.5,abc,128000000\n", ":2: expected degrees with a decimal point"},
      {"0,503000000,9999999999\n", "for the latitude, got \"9999999999\""},
      {"0,1,128000000\n", ":1: longitude \"1\""},
      {"0,503000000,400000000\n", "the track is empty"},  // a pause marker alone
      {"# nothing\n", "the track is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::ofstream(folder.path() / "bad.csv") << c.content;
    sim::Scenario s = sim::parseScenario(R"({"timeline": [{"at": 1, "drive": {"track": "bad.csv"}}]})", "test.json",
                                         folder.path());
    sim::RunResult r = sim::runScenario(s, {});
    EXPECT_EQ(r.status, 2);
    std::string where = "test.json: timeline[0].drive.track: " + (folder.path() / "bad.csv").string();
    EXPECT_EQ(r.problem.rfind(where, 0), 0u) << r.problem;
    EXPECT_NE(r.problem.find(c.message), std::string::npos) << r.problem;
    EXPECT_TRUE(r.events.empty());
  }
  sim::Scenario s = sim::parseScenario(R"({"timeline": [{"at": 1, "drive": {"track": "none.csv"}}]})", "test.json",
                                       folder.path());
  EXPECT_NE(sim::runScenario(s, {}).problem.find("cannot be read: No such file or directory"), std::string::npos);
  // Nor from outside the scenario's folder, by a path or by a link.
  testsupport::TempDir outside;
  std::ofstream(outside.path() / "t.csv") << "0,503068860,128482120\n";
  std::filesystem::create_symlink(outside.path(), folder.path() / "link");
  for (const std::string& track : {(outside.path() / "t.csv").string(), std::string("link/t.csv"), std::string("../") +
                                       outside.path().filename().string() + "/t.csv"}) {
    sim::Json json = {{"timeline", {{{"at", 1}, {"drive", {{"track", track}}}}}}};
    std::string problem = sim::runScenario(sim::parseScenario(json.dump(), "test.json", folder.path()), {}).problem;
    EXPECT_NE(problem.find("expected a track in the scenario's folder or below"), std::string::npos) << problem;
  }
}

}  // namespace
