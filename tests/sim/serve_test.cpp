// serve_test.cpp - the served session without a browser: the request
// checks, a session driven through its inputs whose saved scenario plays
// with the runner to the same events, what becomes of inputs not taken, of
// saves at once and of malformed requests, and the ring of its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

#include "run/run.h"
#include "scenario/scenario.h"
#include "device_fixture.h"
#include "serve_wait.h"
#include "replay/replay.h"
#include "serve/served_replay.h"
#include "serve/server.h"
#include "serve/session.h"
#include "track/track_options.h"

namespace {

const std::string TOKEN(32, 'a');

TEST(ServeRequestTest, HostOriginAndTokenAreChecked) {
  struct Case {
    const char* what;
    std::string host, origin, token;
    bool needsToken;
    bool allowed;
  };
  const Case cases[] = {
      {"own host, token", "127.0.0.1:8080", "", TOKEN, true, true},
      {"localhost, own origin", "localhost:8080", "http://localhost:8080", TOKEN, true, true},
      {"asset without token", "127.0.0.1:8080", "", "", false, true},
      {"no token", "127.0.0.1:8080", "", "", true, false},
      {"a shorter token", "127.0.0.1:8080", "", TOKEN.substr(1), true, false},
      {"another port", "127.0.0.1:8081", "", TOKEN, true, false},
      {"a rebound name", "evil.example:8080", "", TOKEN, true, false},
      {"no host", "", "", TOKEN, true, false},
      {"a foreign origin", "127.0.0.1:8080", "http://evil.example", TOKEN, true, false},
      {"a foreign origin on an asset", "127.0.0.1:8080", "http://evil.example", "", false, false},
      {"an https origin", "127.0.0.1:8080", "https://127.0.0.1:8080", TOKEN, true, false},
      {"the null origin", "127.0.0.1:8080", "null", TOKEN, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::requestRefusal(c.host, c.origin, c.token, TOKEN, 8080, c.needsToken).empty(), c.allowed) << c.what;
}

// Waits until the session's state satisfies done, or a minute of wall time
// passes: a loaded machine or a sanitizer build is slow, and each change of
// the state ends a wait early, so a count of waits would run out first.
using testsupport::waitFor;

// The session's events before the saved scenario's end against those of
// `run` playing it, to the first difference. The two runs write into
// folders of their own: screenshots compare by name.
void expectSameEventsBefore(const sim::Json& log, const std::vector<sim::Json>& played, double end) {
  auto comparable = [](sim::Json e) {
    if (e["event"] == "screenshot") e["path"] = std::filesystem::path(e["path"].get<std::string>()).filename().string();
    return e;
  };
  std::vector<sim::Json> before, after;
  for (const sim::Json& e : log)
    if (e["t"].get<double>() < end) before.push_back(comparable(e));
  for (const sim::Json& e : played)
    if (e["t"].get<double>() < end) after.push_back(comparable(e));
  size_t same = 0;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  EXPECT_EQ(same, before.size()) << "session: " << (same < before.size() ? before[same].dump() : "(end)")
                                 << "\nreplay:  " << (same < after.size() ? after[same].dump() : "(end)");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_GT(before.size(), 10u);
}

sim::Json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return sim::Json::parse(in);
}

TEST(ServeSessionTest, SavedSessionPlaysToTheSameEvents) {
  std::filesystem::path file = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json";
  sim::Scenario scenario = sim::loadScenario(file);
  std::ifstream in(file);
  sim::Json source = sim::Json::parse(in);
  sim::Json saved, log;
  std::filesystem::path savedFile;
  // Screenshots of the scenario's steps land here, not in the working folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vtalarm-serve-test-" + std::to_string(getpid()));
  {
    // Paced, so that the device cannot run far ahead of the test's inputs
    // (at max speed, a file dialog left open lets it run to its time limit
    // in a blink).
    sim::ServeSession session(source, scenario, 60, true);
    session.setOutDir(folder / "served");
    session.start();
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() >= 0.0; }));
    // One tick at a time up to the loaded list, then the person's inputs.
    EXPECT_EQ(session.control({{"step", true}}), "");
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["paused"] == true && s["t"].get<double>() > 0.9; }));
    EXPECT_EQ(session.control({{"step", true}}), "");
    double stopped = 0;
    ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) {
      stopped = s["t"].get<double>();
      return s["paused"] == true && stopped > 1.9;
    }));
    EXPECT_LT(stopped, 2.1);  // just after the second tick
    EXPECT_NE(session.submit({{"kind", "answer"}, {"value", "yes"}}), "");    // no box is open
    EXPECT_NE(session.submit({{"kind", "key"}, {"value", "sideways"}}), "");  // refused, not carried out
    EXPECT_EQ(session.submit({{"kind", "foreground"}, {"value", "tool"}}), "");
    EXPECT_EQ(session.submit({{"kind", "tap"}, {"value", {{"x", 60}, {"y", 96}}}}), "");
    // The double tap opens the point question; the clock stands still, but
    // the tool takes its input at once.
    EXPECT_EQ(session.submit({{"kind", "tap"}, {"value", {{"x", 60}, {"y", 96}, {"double", true}}}}), "");
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return !s["box"].is_null(); }));
    EXPECT_NE(session.submit({{"kind", "answer"}, {"value", "ok"}}), "");  // not a button of it
    EXPECT_EQ(session.control({{"paused", false}}), "");
    EXPECT_EQ(session.submit({{"kind", "answer"}, {"value", "cancel"}}), "");
    // The file dialog, opened from the menu, takes a device path only.
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["box"].is_null(); }));
    EXPECT_EQ(session.submit({{"kind", "command"}, {"value", 40007}}), "");
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return !s["box"].is_null() && s["box"]["kind"] == "dialog"; }));
    EXPECT_NE(session.submit({{"kind", "answer"}, {"value", "ok"}, {"pick", "..\\secret.rcm"}}), "");
    EXPECT_NE(session.submit({{"kind", "answer"}, {"value", "ok"}}), "");
    EXPECT_EQ(session.submit({{"kind", "answer"}, {"value", "ok"}, {"pick", "\\My Documents\\three_points.rcm"}}), "");
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["box"].is_null() && s["t"].get<double>() > 8.0; }));
    savedFile = session.saveSession();
    log = session.eventLog();
    session.stop();
  }
  saved = readJson(savedFile);
  ASSERT_EQ(saved["answers"].size(), 3u);
  EXPECT_EQ(saved["answers"][1]["answer"], "cancel");
  EXPECT_EQ(saved["answers"][2]["pick"], "\\My Documents\\three_points.rcm");
  sim::RunOptions options;
  options.outDir = folder / "replayed";
  sim::RunResult played = sim::runScenario(sim::loadScenario(savedFile), options);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const sim::Json& e) { return e["event"] == "box" && e["answer"] == "cancel"; }));
  expectSameEventsBefore(log, played.events, saved["end"].get<double>());
}

// A session left running at max speed goes on to the device's time limit,
// past the longest a scenario holds; saved, it ends at that longest, and
// `run` takes it.
TEST(ServeSessionTest, SessionRunToTheTimeLimitSavesAScenarioRunTakes) {
  std::filesystem::path file = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json";
  testsupport::TempDir dir;
  std::filesystem::path savedFile;
  {
    sim::ServeSession session(readJson(file), sim::loadScenario(file), 0, false);
    session.setOutDir(dir.path());
    session.start();
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 2.0; }));
    // With the file dialog open, nothing but the clock moves.
    EXPECT_EQ(session.submit({{"kind", "command"}, {"value", 40007}}), "");
    // A day of device time: seconds under the sanitizers, on a busy machine more.
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["running"] == false; }, std::chrono::seconds(120)));
    savedFile = session.saveSession();
    session.stop();
  }
  sim::Json saved = readJson(savedFile);
  EXPECT_EQ(saved["end"], sim::MAX_SCENARIO_SECONDS);
  EXPECT_NO_THROW(sim::loadScenario(savedFile));
}

// A session reads files from beside its scenario (a device file's "from", a
// drive's "track") or, served as a replay, the user's points file from
// wherever it lies. Saved, it is a folder of its own with copies of them,
// which `run` plays, from any working folder, to the same events (a drive
// along a route at a speed too: the saved step keeps its speed); the
// files it was made from are left as they were, and a second save goes
// into a folder of its own.
TEST(ServeSessionTest, SavedSessionCarriesTheFilesItReads) {
  testsupport::TempDir dir;
  std::filesystem::path demoPoints = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "demo" / "demo.rcm";
  std::filesystem::path scenarioFolder = dir.path() / "scenario";
  std::filesystem::create_directories(scenarioFolder / "data");
  std::filesystem::create_directories(scenarioFolder / "more");
  std::filesystem::copy_file(demoPoints, scenarioFolder / "data" / "points.rcm");
  std::filesystem::copy_file(demoPoints, scenarioFolder / "more" / "points.rcm");
  // North along 139.745 E, about 10 m a second.
  std::string track;
  for (int t = 0; t <= 60; ++t) track += std::to_string(t) + ",139.745," + std::to_string(35.55 + t * 0.00009) + "\n";
  std::ofstream(scenarioFolder / "drive.csv") << track;
  sim::Json withFiles = {
      {"device",
       {{"files",
         {{{"path", "\\My Documents\\demo.rcm"}, {"from", "data/points.rcm"}},
          {{"path", "\\My Documents\\more.rcm"}, {"from", "more/points.rcm"}}}}}},
      {"host", {{"running", true}}},
      {"answers", {{{"dialog", "open"}, {"pick", "\\My Documents\\demo.rcm"}, {"after", 1}}}},
      {"timeline", {{{"at", 2}, {"drive", {{"track", "drive.csv"}}}}}},
      {"end", 80},
  };
  std::ofstream(scenarioFolder / "scenario.json") << withFiles.dump(2);
  std::filesystem::path pointsFolder = dir.path() / "elsewhere";
  std::filesystem::create_directories(pointsFolder);
  std::filesystem::copy_file(demoPoints, pointsFolder / "mine.rcm");
  std::ofstream(pointsFolder / "drive.csv") << track;
  // The same way as a route, driven at 36 km/h (10 m a second): by a
  // scenario's drive step, and served as a replay.
  std::string route = "<gpx version=\"1.1\"><rte>\n";
  for (int t = 0; t <= 60; ++t) route += "<rtept lat=\"" + std::to_string(35.55 + t * 0.00009) + "\" lon=\"139.745\"/>\n";
  route += "</rte></gpx>\n";
  std::filesystem::path routeFolder = dir.path() / "route";
  std::filesystem::create_directories(routeFolder);
  std::filesystem::copy_file(demoPoints, routeFolder / "points.rcm");
  std::ofstream(routeFolder / "route.gpx") << route;
  std::ofstream(pointsFolder / "route.gpx") << route;
  sim::Json alongRoute = {
      {"device", {{"files", {{{"path", "\\My Documents\\demo.rcm"}, {"from", "points.rcm"}}}}}},
      {"host", {{"running", true}}},
      {"answers", {{{"dialog", "open"}, {"pick", "\\My Documents\\demo.rcm"}, {"after", 1}}}},
      {"timeline", {{{"at", 2}, {"drive", {{"track", "route.gpx"}, {"speedKmh", 36}}}}}},
      {"end", 80},
  };
  std::ofstream(routeFolder / "scenario.json") << alongRoute.dump(2);

  struct Case {
    const char* what;
    std::function<std::pair<sim::Json, sim::Scenario>()> load;
    std::vector<std::string> copies;  // beside the saved scenario
  };
  const Case cases[] = {
      {"a scenario with files beside it",
       [&] { return std::make_pair(readJson(scenarioFolder / "scenario.json"), sim::loadScenario(scenarioFolder / "scenario.json")); },
       {"points.rcm", "points-2.rcm", "drive.csv"}},
      {"a replay of points from elsewhere",
       [&] {
         sim::ReplayOptions options;
         options.points = pointsFolder / "mine.rcm";
         sim::ServedSource served = sim::servedReplay(sim::readTrackFile(pointsFolder / "drive.csv"), options);
         return std::make_pair(served.source, served.scenario);
       },
       {"mine.rcm"}},
      {"a drive step along a route at a speed",
       [&] { return std::make_pair(readJson(routeFolder / "scenario.json"), sim::loadScenario(routeFolder / "scenario.json")); },
       {"points.rcm", "route.gpx"}},
      {"a replay of a route at a speed",
       [&] {
         sim::ReplayOptions options;
         options.points = pointsFolder / "mine.rcm";
         sim::TrackOptionTexts texts;
         texts.speedKmh = 36;
         sim::ServedTrack served = sim::servedTrack(
             pointsFolder / "route.gpx", sim::trackReadOptions(texts, sim::SERVE_TRACK_OPTIONS), "", options);
         return std::make_pair(served.served.source, served.served.scenario);
       },
       {"mine.rcm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [source, scenario] = c.load();
    std::filesystem::path out = dir.path() / "served";
    std::filesystem::remove_all(out);
    std::filesystem::path first, second;
    sim::Json log;
    {
      sim::ServeSession session(source, scenario, 60, false);
      session.setOutDir(out);
      session.start();
      ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 20.0; }));
      EXPECT_EQ(session.submit({{"kind", "foreground"}, {"value", "tool"}}), "");
      ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 40.0; }));
      EXPECT_EQ(session.control({{"paused", true}}), "");
      first = session.saveSession();
      second = session.saveSession();
      log = session.eventLog();
      session.stop();
    }
    EXPECT_EQ(first, out / "session-1" / "session.json");
    EXPECT_EQ(second, out / "session-2" / "session.json");
    for (const std::string& name : c.copies) EXPECT_TRUE(std::filesystem::is_regular_file(first.parent_path() / name)) << name;
    sim::Json saved = readJson(first);
    EXPECT_TRUE(std::any_of(saved["timeline"].begin(), saved["timeline"].end(),
                            [](const sim::Json& s) { return s.contains("foreground"); }));
    // Played from another working folder, as a person would.
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    sim::RunOptions options;
    options.outDir = dir.path() / "replayed";
    std::filesystem::remove_all(*options.outDir);
    sim::RunResult played = sim::runScenario(sim::loadScenario(first), options);
    std::filesystem::current_path(here);
    EXPECT_EQ(played.problem, "");
    expectSameEventsBefore(log, played.events, saved["end"].get<double>());
  }
  // The scenario's own folder holds what it held.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(scenarioFolder))
    left.push_back(std::filesystem::relative(e.path(), scenarioFolder).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"data", "data/points.rcm", "drive.csv", "more", "more/points.rcm", "scenario.json"}));
}

sim::Json threePoints() { return readJson(std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json"); }
sim::Scenario threePointsScenario() {
  return sim::loadScenario(std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json");
}

size_t stepsNamed(const sim::Json& saved, const std::string& name) {
  return static_cast<size_t>(std::count_if(saved["timeline"].begin(), saved["timeline"].end(),
                                           [&](const sim::Json& s) { return s.contains(name); }));
}

// An input the device thread does not take in time is refused and
// withdrawn: it is never carried out later, nor saved; what was taken is.
TEST(ServeSessionTest, InputNotTakenInTimeIsWithdrawn) {
  testsupport::TempDir dir;
  sim::ServeSession session(threePoints(), threePointsScenario(), 60, true);
  session.setOutDir(dir.path());
  // No wait at all: nearly every input is still queued when it times out.
  session.setInputTimeout(std::chrono::milliseconds(0));
  session.start();
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() >= 0.0; }));
  size_t taken = 0, refused = 0;
  for (int i = 0; i < 40; ++i) {
    std::string answer = session.submit({{"kind", "key"}, {"value", "up"}});
    if (answer.empty()) ++taken;
    else if (answer == "the device did not take it in time") ++refused;
    else ADD_FAILURE() << answer;
  }
  EXPECT_GT(refused, 0u);
  sim::Json saved = session.saveScenario();
  EXPECT_EQ(stepsNamed(saved, "key"), taken);
  session.stop();
}

// Saves at once (a double click, two tabs) each get a folder of their own.
TEST(ServeSessionTest, SavesAtOnceEachGetAFolderOfTheirOwn) {
  testsupport::TempDir dir;
  sim::ServeSession session(threePoints(), threePointsScenario(), 60, true);
  session.setOutDir(dir.path());
  session.start();
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() >= 0.0; }));
  constexpr int SAVES = 12;
  std::vector<std::filesystem::path> files(SAVES);
  std::vector<std::string> problems(SAVES);
  std::atomic<int> ready{0};
  std::vector<std::thread> savers;
  for (int i = 0; i < SAVES; ++i)
    savers.emplace_back([&, i] {
      ++ready;
      while (ready < SAVES) std::this_thread::yield();
      try {
        files[i] = session.saveSession();
      } catch (const std::exception& e) {
        problems[i] = e.what();
      }
    });
  for (std::thread& t : savers) t.join();
  session.stop();
  std::set<std::filesystem::path> distinct;
  for (int i = 0; i < SAVES; ++i) {
    EXPECT_EQ(problems[i], "");
    distinct.insert(files[i].parent_path());
    EXPECT_NO_THROW(sim::loadScenario(files[i])) << files[i];
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(SAVES));
  // A save made at the same time by another session takes the next free number.
  sim::ServeSession other(threePoints(), threePointsScenario(), 60, true);
  other.setOutDir(dir.path());
  other.start();
  EXPECT_EQ(other.saveSession(), dir.path() / ("session-" + std::to_string(SAVES + 1)) / "session.json");
  other.stop();
}

// Controls come from the page's threads while the device thread publishes
// the state that shows them (the sanitizer run finds any read of them
// outside the lock); the state ends showing the last of them.
TEST(ServeSessionTest, ControlsWhileTheDeviceRunsShowInTheState) {
  testsupport::TempDir dir;
  sim::ServeSession session(threePoints(), threePointsScenario(), 60, false);
  session.setOutDir(dir.path());
  session.start();
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() >= 0.0; }));
  std::vector<std::thread> pages;
  for (int p = 0; p < 2; ++p)
    pages.emplace_back([&session] {
      for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(session.control({{"speed", i % 2 ? 60 : 10}, {"paused", i % 3 == 0}}), "");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  for (std::thread& t : pages) t.join();
  EXPECT_EQ(session.control({{"speed", "max"}, {"paused", true}}), "");
  EXPECT_TRUE(waitFor(session, [](const sim::Json& s) { return s["speed"] == "max" && s["paused"] == true; }));
  session.stop();
}

// What the page sends that is not an input or a control of the session is
// refused with a one-line reason; nothing of it is carried out.
TEST(ServeSessionTest, MalformedInputsAndControlsAreRefusedWithAReason) {
  sim::ServeSession session(threePoints(), threePointsScenario(), 60, true);
  testsupport::TempDir dir;
  session.setOutDir(dir.path());
  session.start();
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() >= 0.0; }));
  const sim::Json inputs[] = {
      sim::Json::array({1, 2}), sim::Json("key"), {{"kind", {"array"}}}, {{"kind", 7}}, {{"value", "up"}},
      {{"kind", "save"}},       {{"kind", "log"}}, {{"kind", "key"}, {"value", {{"x", 1}}}},
      {{"kind", "tap"}, {"value", "here"}}, {{"kind", "answer"}, {"value", 3}},
  };
  for (const sim::Json& input : inputs) {
    std::string refusal = session.submit(input);
    EXPECT_NE(refusal, "") << input.dump();
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
  }
  const sim::Json controls[] = {
      {{"step", "yes"}}, {{"paused", 1}}, {{"speed", 3}}, {{"speed", "fast"}}, {{"speed", {1}}},
      {{"rewind", true}}, sim::Json::array(), {{"speed", 5}, {"step", "yes"}},
  };
  for (const sim::Json& control : controls) {
    std::string refusal = session.control(control);
    EXPECT_NE(refusal, "") << control.dump();
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
  }
  // All or nothing: the speed of the last one was not taken.
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["speed"] == 60; }));
  EXPECT_EQ(stepsNamed(session.saveScenario(), "key"), 0u);
  session.stop();
}

// A served replay of a drive north along 139.745 E, about 10 m a second,
// for the given seconds, at the given speed, started; its files in dir.
std::unique_ptr<sim::ServeSession> northDrive(const testsupport::TempDir& dir, int seconds, int speed) {
  std::string track;
  for (int t = 0; t <= seconds; ++t) track += std::to_string(t) + ",139.745," + std::to_string(35.55 + t * 0.00009) + "\n";
  std::ofstream(dir.path() / "drive.csv") << track;
  sim::ReplayOptions options;
  options.points = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "demo" / "demo.rcm";
  sim::ServedSource served = sim::servedReplay(sim::readTrackFile(dir.path() / "drive.csv"), options);
  auto session = std::make_unique<sim::ServeSession>(served.source, served.scenario, speed, false);
  session->setOutDir(dir.path() / "served");
  session->start();
  return session;
}

// The session keeps the latest SERVE_EVENT_RING events, whatever the length
// of the drive, with their all-time indices; a box answered while the
// device keeps no events of its own gets its answer in the ring.
TEST(ServeSessionTest, EventsAreKeptInABoundedRing) {
  testsupport::TempDir dir;
  // For well over a ring's worth of events.
  std::unique_ptr<sim::ServeSession> served = northDrive(dir, 4000, 0);
  sim::ServeSession& session = *served;
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 3900.0; }));
  EXPECT_EQ(session.control({{"paused", true}}), "");
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["paused"] == true; }));
  uint64_t first = 0, version = 0;
  sim::Json log = session.eventLog(&first);
  sim::ServeSnapshot snap = session.waitForChange(UINT64_MAX, UINT64_MAX, UINT64_MAX, std::chrono::milliseconds(0), &version);
  EXPECT_EQ(log.size(), sim::SERVE_EVENT_RING);
  EXPECT_GE(first + log.size(), snap.eventsEnd - 200);  // the latest, give or take a look
  EXPECT_GT(first, 0u);
  uint64_t from = 0;
  std::vector<sim::SharedEvent> oldest = session.eventsFrom(0, 1, &from);
  EXPECT_GE(from, first);
  ASSERT_EQ(oldest.size(), 1u);
  // A box now, answered from the page.
  EXPECT_EQ(session.submit({{"kind", "foreground"}, {"value", "tool"}}), "");
  EXPECT_EQ(session.submit({{"kind", "tap"}, {"value", {{"x", 60}, {"y", 96}, {"double", true}}}}), "");
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return !s["box"].is_null(); }));
  EXPECT_EQ(session.submit({{"kind", "answer"}, {"value", "cancel"}}), "");
  sim::Json patch;
  ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) {
    if (!s["patches"].empty()) patch = s["patches"].back();
    return !patch.is_null();
  }));
  EXPECT_EQ(patch["event"]["answer"], "cancel");
  sim::Json ring = session.eventLog(&first);
  ASSERT_GE(patch["index"].get<uint64_t>(), first);
  EXPECT_EQ(ring[patch["index"].get<uint64_t>() - first], patch["event"]);
  session.stop();
}

// The way driven is kept from the session's start, for a page opened
// mid-drive to draw: each point where the host went, in order, ending
// where the state shows the host; a day's drive stays within the bound,
// from its first point to its latest, broken where the fix was lost.
TEST(ServeSessionTest, WayDrivenIsKeptFromTheStartWithinItsBound) {
  testsupport::TempDir dir;
  // Two minutes, played at 60 times the pace.
  std::unique_ptr<sim::ServeSession> served = northDrive(dir, 120, 60);
  sim::ServeSession& session = *served;
  ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 100.0; }));
  EXPECT_EQ(session.control({{"paused", true}}), "");
  sim::Json host;
  ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) {
    host = s["host"];
    return s["paused"] == true;
  }));
  sim::Json way = session.wayDriven();
  EXPECT_EQ(way["lit"], true);
  const sim::Json& points = way["way"];
  ASSERT_GT(points.size(), 20u);
  for (size_t i = 1; i < points.size(); ++i) {
    ASSERT_TRUE(points[i].is_array()) << i;
    EXPECT_GT(points[i][1].get<long>(), points[i - 1][1].get<long>()) << i;
  }
  EXPECT_EQ(points.back(), host["tool"]);
  // From the first fix on: most of the 100 s or more, at 324 arc-ms a second.
  EXPECT_GE(points.back()[1].get<long>() - points.front()[1].get<long>(), 25'000);
  session.stop();

  sim::WayDriven day;
  const long DAY = 23 * 3600;
  for (long t = 0; t <= DAY; ++t) day.note(500'000'000 + t, 128'000'000, t < DAY / 2 || t > DAY / 2 + 60);
  EXPECT_LE(day.size(), sim::WAY_MAX_ENTRIES);
  sim::Json kept = day.json()["way"];
  EXPECT_EQ(kept.front(), sim::Json({500'000'000, 128'000'000}));
  EXPECT_GE(kept.back()[0].get<long>(), 500'000'000 + DAY - 8);  // the latest but a few moves
  EXPECT_EQ(std::count(kept.begin(), kept.end(), nullptr), 1);
  auto gap = std::find(kept.begin(), kept.end(), nullptr);
  EXPECT_EQ((gap - 1)->at(0), 500'000'000 + DAY / 2 - 1);  // the last position of the fix
}

}  // namespace
