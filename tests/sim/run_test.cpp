// run_test.cpp - playing scenarios: the ticker's message loop against the
// clock, the end of a run (asked exit, the grace period), the device's
// set-up from a scenario, and the run through the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "core/device.h"
#include "device_fixture.h"
#include "event_match.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "programs/ticker.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "run/timeline.h"
#include "main_window.h"

namespace {

using sim::Json;

sim::Scenario scenarioFrom(const std::string& json, const std::filesystem::path& folder = ".") {
  return sim::parseScenario(json, "test.json", folder);
}


using testsupport::ExpectedEvent;
// Sequence checks through this filter compare ticks and exits and pass over other kinds of event,
// so a test that cares what else happened must look at r.events itself.
const testsupport::EventFilter TICKS_AND_EXIT = testsupport::pick({"tick", "exit"});

const char* TICKER_TEN_SECONDS = R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 10})";

// Ticks fall at multiples of 998 ms, so the tenth is at 9.98 s, just inside the 10 s end, and an
// eleventh would be due at 10.978 s. That gives ten ticks and then the exit at 10.0.
TEST(TickerRun, TicksEvery998MsUntilTheEndThenExitsWithCodeZero) {
  sim::RunResult r = sim::runScenario(scenarioFrom(TICKER_TEN_SECONDS), {});
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<ExpectedEvent> expected;
  for (int k = 1; k <= 10; ++k) expected.push_back({0.998 * k, "tick", {{"count", k}}});
  expected.push_back({10.0, "exit", {{"code", 0}}});
  EXPECT_TRUE(testsupport::matchesSequence(r.events, TICKS_AND_EXIT, expected));
  // The filtered comparison above would not notice an event of another kind after the exit, so the
  // unfiltered list is checked too.
  EXPECT_EQ(r.events.back()["event"], "exit") << "exit is the last event";
  EXPECT_EQ(r.programExitCode, 0);
}

// The exit step at 3 s comes 6 ms after the third tick (2.994) and before a fourth could fall at
// 3.992, so three ticks are expected although the scenario's end is at 10 s.
TEST(TickerRun, ExitStepEndsTheRunEarly) {
  sim::RunResult r = sim::runScenario(
      scenarioFrom(R"({"device": {"toolPath": "\\Windows\\ticker.exe"},
                       "timeline": [{"at": 3, "exit": true}], "end": 10})"),
      {});
  ASSERT_EQ(r.status, 0) << r.problem;
  EXPECT_TRUE(testsupport::matchesSequence(r.events, TICKS_AND_EXIT, {
      {0.998, "tick", {{"count", 1}}},
      {1.996, "tick", {{"count", 2}}},
      {2.994, "tick", {{"count", 3}}},
      {3.0, "exit", {{"code", 0}}},
  }));
}

// A ticker that ignores WM_CLOSE: asked to exit at the end, it keeps going.
LRESULT CALLBACK stubbornProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // DefWindowProcW would destroy the window on WM_CLOSE. Returning 0 here swallows the request and
  // leaves the window and its timer alive.
  if (m == WM_CLOSE) return 0;
  return DefWindowProcW(w, m, wp, lp);
}

// Stands in for the ticker under the ticker's own window class. Nothing in it posts WM_QUIT, so
// GetMessageW does not return 0 and the message loop goes on until the device is halted.
int WINAPI stubbornMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  HWND w = testsupport::makeMainWindow({.className = dev::TICKER_WINDOW_CLASS,
                                        .proc = stubbornProc,
                                        .x = 0,
                                        .y = 0,
                                        .width = 10,
                                        .height = 10,
                                        .instance = instance});
  // With no callback the timer arrives as WM_TIMER in the queue, so the loop keeps getting work
  // every second and the program is busy, not merely blocked, when the grace period runs out.
  SetTimer(w, 1, 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  return 0;
}

// The end at 10 s plus the 60 s of grace puts the halt at 70 s of device time, which is the time
// expected of the last event.
TEST(TickerRun, ProgramStillRunningAMinuteAfterTheEndHaltsTheDevice) {
  sim::RunOptions options;
  options.beforeStart = [] {
    dev::Program stubborn;
    stubborn.name = dev::TICKER_PROGRAM;
    stubborn.matches = [](const std::u16string& f) { return f == u"ticker.exe"; };
    stubborn.entry = stubbornMain;
    auto& programs = dev::device().programs;
    // Put in front so that a search in list order meets this program before any other entry that
    // also matches ticker.exe.
    programs.insert(programs.begin(), stubborn);
  };
  sim::RunResult r = sim::runScenario(scenarioFrom(TICKER_TEN_SECONDS), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.problem, "ticker was still running 60 s after it was asked to exit (the scenario's end)");
  // The program never returned, so there is no exit code: the result holds no value and the exit
  // event below carries null, where 0 would look like a normal end.
  EXPECT_FALSE(r.programExitCode);
  // Must stop the test when it fails: size() - 2 below would wrap around on a shorter list.
  ASSERT_GE(r.events.size(), 2u);
  EXPECT_EQ(r.events.back(), Json::parse(R"({"t": 70.0, "event": "exit", "code": null})"));
  EXPECT_EQ(r.events[r.events.size() - 2]["event"], "halt");
}

// The device is examined from beforeStart, when the scenario's set-up has been applied and the
// program has not yet run, so what is seen comes from the scenario and not from the ticker.
TEST(DeviceSetUp, ScenarioFilesRegistryAndAnswersAreOnTheDevice) {
  testsupport::TempDir dir;
  // The unnamed stream is closed at the end of this statement, so the bytes are on disk before the
  // scenario that links to them is played.
  std::ofstream(dir.path() / "beside.txt", std::ios::binary) << "from beside";
  // The values sit on edges: 4294967295 is the largest dword and does not fit a signed 32-bit
  // number, the root keys are given in short and long form, and the texts hold non-ASCII letters
  // and a \r\n that must survive unchanged.
  sim::Scenario s = scenarioFrom(R"({
    "device": {
      "toolPath": "\\Windows\\ticker.exe",
      "clearType": true,
      "storageCard": "Storage Card",
      "registry": [
        {"key": "HKCU\\Software\\Test", "name": "Count", "dword": 4294967295},
        {"key": "HKEY_LOCAL_MACHINE\\Software\\Test", "name": "Name", "string": "ヴォントラ"}
      ],
      "files": [
        {"path": "\\Storage Card\\zero.bin", "size": 5000},
        {"path": "\\My Documents\\a.txt", "text": "línea\r\n"},
        {"path": "\\b.txt", "from": "beside.txt"}
      ]
    },
    "end": 1
  })", dir.path());
  sim::RunOptions options;
  options.outDir = dir.path() / "out";
  // Proves that the hook ran. Without it, a hook that was never called would let the test pass
  // with none of its checks made.
  bool looked = false;
  options.beforeStart = [&] {
    looked = true;
    EXPECT_TRUE(dev::registryKeyExists(HKEY_LOCAL_MACHINE, u"System\\GDI\\ClearType"));
    // The storageCard setting shows up as this Folder value. The path is given with a leading
    // backslash here and without one in the other lookups; both forms must work.
    EXPECT_EQ(dev::registryString(HKEY_LOCAL_MACHINE, u"\\System\\StorageManager\\Profiles\\SDMemory", u"Folder"),
              u"Storage Card");
    EXPECT_EQ(dev::registryDword(HKEY_CURRENT_USER, u"Software\\Test", u"Count"), 0xFFFFFFFFu);
    EXPECT_EQ(dev::registryString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"Name"), u"ヴォントラ");
    EXPECT_EQ(dev::readDeviceFile(u"\\Storage Card\\zero.bin"), std::string(5000, '\0'));
    EXPECT_EQ(dev::readDeviceFile(u"\\My Documents\\a.txt"), "línea\r\n");
    EXPECT_EQ(dev::readDeviceFile(u"\\b.txt"), "from beside");
    // value_or turns a path with no host file into an empty one, which is no link, so the check
    // fails plainly and no empty optional is read.
    EXPECT_TRUE(std::filesystem::is_symlink(dev::hostPath(u"\\b.txt").value_or(""))) << "linked, not copied";
    EXPECT_TRUE(dev::deviceFileExists(u"\\Windows\\ticker.exe")) << "the program's file is made when not listed";
  };
  sim::RunResult r = sim::runScenario(s, options);
  EXPECT_TRUE(looked);
  EXPECT_EQ(r.status, 0) << r.problem;
  // With --out the device's files stay for looking at.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "device" / "My Documents" / "a.txt"));
}

// The counterpart of the test above: this scenario sets neither clearType nor storageCard, so both
// the key and the Folder value must be missing, not present and empty.
TEST(DeviceSetUp, ClearTypeKeyIsAbsentUnlessAsked) {
  bool looked = false;
  sim::RunOptions options;
  options.beforeStart = [&] {
    looked = true;
    EXPECT_FALSE(dev::registryKeyExists(HKEY_LOCAL_MACHINE, u"System\\GDI\\ClearType"));
    EXPECT_FALSE(dev::registryString(HKEY_LOCAL_MACHINE, u"\\System\\StorageManager\\Profiles\\SDMemory", u"Folder"));
  };
  EXPECT_EQ(sim::runScenario(scenarioFrom(TICKER_TEN_SECONDS), options).status, 0);
  EXPECT_TRUE(looked);
}

// Steps handed to the run one at a time (a replay's track) play exactly
// where they would as part of the timeline: among the timeline's steps, the
// program's ticks and later-scheduled work at the same instants. Each is
// asked for only once the one before it is due.
TEST(LaterSteps, PlayAsThoughPartOfTheTimelineAndAreMadeOneAtATime) {
  // The times are chosen to collide: 1.996 and 4.99 are exactly the second and fifth ticks (2 and
  // 5 times 998 ms), 3 is the instant of the marker, and two instants carry two commands each, so
  // any change in the order of equal times shows.
  const char* full = R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 6, "timeline": [
      {"at": 1, "command": 1}, {"at": 1.996, "command": 2}, {"at": 1.996, "command": 3},
      {"at": 3, "command": 4}, {"at": 3, "command": 5}, {"at": 4.99, "command": 6}]})";
  // The cut falls between commands 2 and 3, both at 1.996 s, so one instant is shared by a step
  // from the timeline and one handed over later.
  constexpr size_t KEPT = 2;  // steps left in the timeline
  // Runs a scenario and flattens its inputs, ticks and markers to strings of time, name and
  // command, so that two runs can be compared as whole lists, order included. The options are
  // taken by value, so setting the hook does not touch the caller's.
  auto play = [](const sim::Scenario& scenario, sim::RunOptions options) {
    options.beforeStart = [] { dev::device().schedule(3000, 0, "marker", [] { dev::device().emit("marker"); }); };
    std::vector<std::string> seen;
    for (const Json& e : sim::runScenario(scenario, options).events) {
      std::string name = e["event"].get<std::string>();
      if (name == "input" || name == "tick" || name == "marker")
        seen.push_back(e["t"].dump() + " " + name + (e.contains("command") ? e["command"].dump() : ""));
    }
    return seen;
  };
  sim::Scenario whole = scenarioFrom(full);
  std::vector<std::string> expected = play(whole, {});
  // Makes sure that the reference run itself played all six commands; two runs that both lost
  // steps would otherwise compare equal.
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](const std::string& s) { return s.find("input") != s.npos; }), 6);

  sim::Scenario head = whole;
  head.timeline.resize(KEPT);
  // Index in whole.timeline of the next step to hand out. It starts at 2, since steps 0 and 1 stay
  // in the head's timeline.
  size_t given = KEPT;
  std::vector<std::string> early;
  sim::RunOptions options;
  // The source states how many steps are to come, here 6 - 2 = 4, and then gives one for each
  // call, and nullopt once they are used up.
  options.laterSteps = sim::StepSource{whole.timeline.size() - KEPT, [&]() -> std::optional<sim::Step> {
                                         if (given == whole.timeline.size()) return std::nullopt;
                                         // The first step handed over has no predecessor from this
                                         // source, so it is exempt. After that, asking for index 3
                                         // (at 3 s) while the clock is still short of index 2's
                                         // 1.996 s is noted as too early.
                                         if (given > KEPT && dev::device().now() < whole.timeline[given - 1].atMs)
                                           early.push_back(whole.timeline[given].place);
                                         return whole.timeline[given++];
                                       }};
  EXPECT_EQ(play(head, options), expected);
  // early.front() is evaluated only when the check fails, which is when the list has an element.
  EXPECT_TRUE(early.empty()) << "asked for before the step before it was due: " << early.front();
}

// Runs the command line inside the test process: cliMain gets an argument list and two string
// streams in place of standard output and standard error, so its exit code and both texts can be
// checked directly.
class CliRun : public testing::Test {
 protected:
  testsupport::TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path scenario = dir.path() / "ticker.json";
  void SetUp() override {
    std::ofstream(scenario, std::ios::binary)
        << R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "timeline": [{"at": 2.5, "screenshot": "t.png"}], "end": 4})";
  }
  int run(std::vector<std::string> args, std::ostringstream& out, std::ostringstream& err) {
    args.insert(args.begin(), {"vtalarm-sim", "run", scenario.string()});
    std::vector<const char*> argv;
    // The pointers refer to the strings in args, so args must be complete before this loop and
    // stay unchanged until cliMain returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    return sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err);
  }
};

TEST_F(CliRun, WritesEventsFileTimelineAndScreenshots) {
  std::filesystem::path events = dir.path() / "events.jsonl", out = dir.path() / "out";
  std::ostringstream stdoutText, stderrText;
  ASSERT_EQ(run({"--events", events.string(), "--out", out.string()}, stdoutText, stderrText), 0) << stderrText.str();

  std::ifstream in(events);
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  ASSERT_EQ(lines.size(), 7u);  // 4 ticks, the screenshot, the ticker's end, exit
  // The screenshot at 2.5 s follows the ticks at 0.998 and 1.996, hence index 2. Its path is that
  // of the host file in the output folder.
  EXPECT_EQ(lines[2], Json::parse(R"({"t": 2.5, "event": "screenshot", "path": ")" + (out / "t.png").string() + R"("})"));
  EXPECT_EQ(lines.back(), Json::parse(R"({"t": 4.0, "event": "exit", "code": 0})"));

  std::ifstream png(out / "t.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  // A PNG file opens with one non-text byte and then the letters PNG, so the first byte is
  // skipped. The array starts as zeros, so a missing or empty file fails here.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");

  // One readable line per event on standard output, each kind introduced
  // by a legend line where it first appears, and a closing summary.
  std::string timeline = stdoutText.str();
  // Seven events, a legend line for each of the four kinds (tick, screenshot, the ticker's end,
  // exit) and one summary line.
  EXPECT_EQ(std::count(timeline.begin(), timeline.end(), '\n'), 7 + 4 + 1) << timeline;
  EXPECT_NE(timeline.find("           (tick: a test program's tick)\n    0.998  tick      count=1\n"), std::string::npos)
      << timeline;
  // Searches again from just past the first hit: the legend of a kind must not be repeated at its
  // later ticks.
  EXPECT_EQ(timeline.find("(tick:", timeline.find("(tick:") + 1), std::string::npos) << timeline;
  EXPECT_NE(timeline.find("    4.000  exit      code 0\n"), std::string::npos) << timeline;
  size_t summary = timeline.find("\nsummary: 0 alerts, 0 boxes, 1 file written (");
  EXPECT_NE(summary, std::string::npos) << timeline;
  EXPECT_NE(timeline.find("t.png), exit code 0\n", summary), std::string::npos) << timeline;
  EXPECT_EQ(stderrText.str(), "");

  // --only keeps the kinds named; --quiet the alerts, boxes and summary.
  std::ostringstream onlyText, quietText, none;
  ASSERT_EQ(run({"--only", "exit,screenshot", "--out", out.string()}, onlyText, none), 0);
  std::string only = onlyText.str();
  // Two events, their two legend lines and the summary, which --only does not remove.
  EXPECT_EQ(std::count(only.begin(), only.end(), '\n'), 2 + 2 + 1) << only;
  EXPECT_EQ(onlyText.str().find("tick"), std::string::npos) << onlyText.str();
  ASSERT_EQ(run({"--quiet", "--out", out.string()}, quietText, none), 0);
  // rfind from position 0 compares with index 0, so this asks that the output begin with the
  // summary: no event or legend line comes before it.
  EXPECT_EQ(quietText.str().rfind("summary: 0 alerts, 0 boxes", 0), 0u) << quietText.str();
  std::ostringstream bad;
  EXPECT_EQ(run({"--only", "tick,bogus"}, none, bad), 2);
  EXPECT_NE(bad.str().find("--only: no event kind \"bogus\""), std::string::npos) << bad.str();
}

// With "-" standard output has to be pure JSON lines that another program can read, so everything
// meant for people, the summary included, goes to the other stream.
TEST_F(CliRun, EventsToStandardOutputMoveTheTimelineToStandardError) {
  std::ostringstream stdoutText, stderrText;
  ASSERT_EQ(run({"--events", "-", "--out", (dir.path() / "out").string()}, stdoutText, stderrText), 0);
  std::istringstream lines(stdoutText.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(Json::accept(line)) << line;
  EXPECT_EQ(count, 7);
  EXPECT_NE(stderrText.str().find("    4.000  exit      code 0\n"), std::string::npos);
  EXPECT_NE(stderrText.str().find("summary: "), std::string::npos);
}

TEST(Timeline, ReadableLines) {
  // The time is right-aligned with three decimals and the name padded, so the details line up; a
  // longer name such as somethingNew just pushes them on. Line breaks inside a text are written as
  // \n to keep one event on one line, and a kind with no layout of its own lists its fields as
  // name=value.
  const std::pair<const char*, const char*> CASES[] = {
      {R"({"t": 12.345, "event": "label", "control": "coord", "text": "503068860,128482120"})",
       "   12.345  label     coord  503068860,128482120"},
      {R"({"t": 3, "event": "box", "text": "Ver.10.03\n\n終了しますか？", "caption": "c", "answer": "yes"})",
       "    3.000  box       \"Ver.10.03\\n\\n終了しますか？\" -> yes"},
      {R"({"t": 0.5, "event": "menu", "id": 40003, "checked": true, "enabled": false})",
       "    0.500  menu      40003  checked  greyed"},
      {R"({"t": 7.25, "event": "somethingNew", "a": 1, "b": "x y"})", "    7.250  somethingNew a=1  b=\"x y\""},
  };
  for (const auto& [event, line] : CASES) EXPECT_EQ(sim::timelineLine(Json::parse(event)), line);
}

TEST(Timeline, QuietViewKeepsAlertsAndBoxesAndCountsThem) {
  // The view carries the counts from one event to the next, so the same one must be passed to each
  // timelineLines call and then to the summary.
  sim::TimelineView view = sim::quietTimelineView();
  std::string shown;
  for (const char* e : {R"({"t": 1, "event": "sound", "path": "\\Windows\\Infbeg.wav"})",
                        R"({"t": 2, "event": "sound", "path": "\\Windows\\Alarm3.wav"})",
                        R"({"t": 2, "event": "banner", "text": "500m A", "style": 0, "rect": [1, 2, 3, 4]})",
                        R"({"t": 3, "event": "box", "text": "q", "caption": "c", "answer": "yes"})",
                        R"({"t": 4, "event": "file", "path": "\\a.csv", "line": "x"})",
                        R"({"t": 5, "event": "file", "path": "\\a.csv", "line": "y"})"})
    shown += sim::timelineLines(Json::parse(e), view);
  EXPECT_EQ(shown, "    2.000  sound     \\Windows\\Alarm3.wav\n    3.000  box       \"q\" -> yes\n");
  // Hidden events still count: neither file line was shown, yet the file is in the summary, once
  // for its two writes. The sound and banner at 2 s make one alert, and Infbeg.wav adds none.
  EXPECT_EQ(sim::timelineSummary(view, 1), "summary: 1 alert, 1 box, 1 file written (\\a.csv), exit code 1");
}

}  // namespace

namespace {

// A box or dialog that no answer of the scenario fits is reported as it
// opens (an event and a timeline line) and given the default answer; under
// --strict the run fails for it.
TEST(UnansweredBoxes, AreReportedAndFailAStrictRun) {
  // The options keep a pointer to this stream, so it must outlive all three runs.
  std::ostringstream timeline;
  sim::RunOptions options;
  options.timeline = &timeline;
  sim::RunResult r = sim::runScenario(scenarioFrom(R"({"end": 3})"), options);
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<Json> unanswered;
  for (const Json& e : r.events)
    if (e["event"] == "unanswered") unanswered.push_back(e);
  ASSERT_EQ(unanswered.size(), 1u) << "the start-up dialog; the runner answers its own exit question";
  EXPECT_EQ(unanswered[0]["kind"], "dialog");
  // Cancel is what the runner falls back on here, and without --strict that leaves the run's
  // status at 0.
  EXPECT_EQ(unanswered[0]["answer"], "cancel");
  EXPECT_NE(timeline.str().find("unanswered dialog \""), std::string::npos) << timeline.str();
  EXPECT_NE(timeline.str().find("no answer fits, given cancel"), std::string::npos);

  // The same scenario is played again with this one change, so the status of 1 can come only from
  // strictness.
  options.strict = true;
  r = sim::runScenario(scenarioFrom(R"({"end": 3})"), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.problem.rfind("1 box or dialog met no answer of the scenario (--strict)", 0), 0u) << r.problem;

  // The dialog gets the same cancel as before, but now because the scenario says so. Strictness is
  // about a missing answer, not about which answer is given.
  r = sim::runScenario(scenarioFrom(R"({"answers": [{"dialog": "open", "cancel": true}], "end": 3})"), options);
  EXPECT_EQ(r.status, 0) << r.problem;
}

}  // namespace
