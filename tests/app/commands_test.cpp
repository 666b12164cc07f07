// commands_test.cpp - the menu commands of the real tool, chosen by the
// scripted user: the option toggles with their check marks, the greyed
// search item, the launchers and the exit question answered No and Yes.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace {

using apptest::Json;

// The events after `from` seconds whose name is one of names.
std::vector<Json> after(const sim::RunResult& run, double from, std::initializer_list<const char*> names) {
  // Events stay in run order. The comparison is strict, so an event stamped exactly at from is
  // kept; a name listed twice would bring its events in twice.
  std::vector<Json> out;
  for (const Json& e : run.events) {
    if (e["t"].get<double>() < from) continue;
    for (const char* n : names)
      if (e["event"] == n) out.push_back(e);
  }
  return out;
}

// Ties a menu command to the field of the state event that has to follow it.
struct ToggleCase {
  int command;
  const char* field;
};

class Toggle : public testing::TestWithParam<ToggleCase> {};

// Each toggle, twice: the item unchecks with the option going to 0, then
// checks again with it back at 1; nothing else changes.
TEST_P(Toggle, FlipsTheOptionAndItsCheckMarkTogether) {
  const ToggleCase& c = GetParam();
  Json scenario = apptest::toolScenario();
  // Taps and snapshots alternate: the tap at 2 s is read by the state at 2.5 s, the tap at 3 s by
  // the state at 3.5 s. So states[0] shows the option off and states[1] shows it on again.
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", c.command}},
                                      {{"at", 2.5}, {"state", true}},
                                      {{"at", 3}, {"command", c.command}},
                                      {{"at", 3.5}, {"state", true}}});
  scenario["end"] = 4;
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  // Start-up makes a menu event of its own: with no VTS.EXE in the scenario, item 40009 is greyed
  // at 0 s. Counting from 2 s leaves just the two check mark changes made by the taps.
  std::vector<Json> marks = after(run, 2, {"menu"});
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]["id"], c.command);
  EXPECT_EQ(marks[0]["checked"], false);
  EXPECT_EQ(marks[1]["id"], c.command);
  EXPECT_EQ(marks[1]["checked"], true);
  std::vector<Json> states = apptest::named(run.events, "state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0][c.field], 0);
  EXPECT_EQ(states[1][c.field], 1);
  // A side effect would show in the first snapshot, where the tapped option is 0 and its
  // neighbours must still be 1. For 40010 the loop skips alarmSoundEnabled and checks the key and
  // power fields.
  for (const char* other : {"alarmSoundEnabled", "keyOptionEnabled", "powerOptionEnabled"}) {
    if (std::string(other) == c.field) continue;
    EXPECT_EQ(states[0][other], 1) << other;
  }
  EXPECT_EQ(states[0]["trackLogEnabled"], 0);
}

// The command number becomes the test's suffix, so each case needs a different command to keep the
// names unique.
INSTANTIATE_TEST_SUITE_P(Commands, Toggle,
                         testing::Values(ToggleCase{40010, "alarmSoundEnabled"}, ToggleCase{40013, "keyOptionEnabled"},
                                         ToggleCase{40016, "powerOptionEnabled"}),
                         [](const testing::TestParamInfo<ToggleCase>& i) { return std::to_string(i.param.command); });

// Without VTS.EXE beside the tool, item 40009 is grey from creation on and
// choosing it starts nothing; putting the file there later changes nothing.
TEST(SearchApp, ItemIsGreyWithoutTheApplicationForTheWholeRun) {
  Json scenario = apptest::toolScenario();
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", 40009}}});
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  std::vector<Json> marks = apptest::named(run.events, "menu");
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0]["id"], 40009);
  EXPECT_EQ(marks[0]["enabled"], false);
  EXPECT_EQ(marks[0]["t"], 0.0) << "greyed at creation";
  EXPECT_TRUE(apptest::named(run.events, "process").empty());
  EXPECT_FALSE(apptest::named(run.events, "ignored").empty()) << "the greyed item refuses the tap";
}

TEST(SearchApp, StartsTheApplicationBesideTheTool) {
  // The extra file lies in the tool's own folder, which is what keeps item 40009 usable; the test
  // above makes the same tap without it.
  Json scenario = apptest::toolScenario(
      {{"files", {{{"path", "\\Program Files\\vtalarm\\VTS.EXE"}, {"size", 100}}}}});
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", 40009}}, {{"at", 2.5}, {"state", true}}});
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  for (const Json& m : apptest::named(run.events, "menu")) {
    EXPECT_NE(m["id"], 40009) << "not greyed";
  }
  std::vector<Json> started = apptest::named(run.events, "process");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["application"], "\\Program Files\\vtalarm\\VTS.EXE");
  EXPECT_EQ(started[0]["commandLine"], "");
  EXPECT_EQ(started[0]["ok"], true);
  EXPECT_EQ(apptest::firstState(run)["searchAppPath"], "\\Program Files\\vtalarm\\VTS.EXE");
}

// name serves as the test suffix because toolPath holds backslashes, blanks and dots, which
// GoogleTest does not accept there.
struct ManualCase {
  const char* name;
  const char* toolPath;
  const char* page;
};
void PrintTo(const ManualCase& c, std::ostream* os) { *os << c.toolPath; }

class Manual : public testing::TestWithParam<ManualCase> {};

// The manual page is the executable's path with its last three characters
// replaced by "htm", whatever their case, given to iexplore.exe unquoted.
TEST_P(Manual, OpensThePageBesideTheExecutableInTheBrowser) {
  const char* toolPath = GetParam().toolPath;
  const char* page = GetParam().page;
  Json scenario = apptest::toolScenario(
      {{"toolPath", toolPath}, {"files", {{{"path", "\\Windows\\iexplore.exe"}, {"size", 100}}}}});
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", 40018}}});
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  std::vector<Json> started = apptest::named(run.events, "process");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["application"], "iexplore.exe");
  EXPECT_EQ(started[0]["commandLine"], page);
  EXPECT_EQ(started[0]["ok"], true);
  EXPECT_EQ(run.programExitCode, 0);
}

// In the second case only the ending changes to lower case: VTALARM.EXE gives VTALARM.htm, so the
// stem keeps its capitals. Both paths hold a blank, which shows that no quotes are added.
INSTANTIATE_TEST_SUITE_P(
    Commands, Manual,
    testing::Values(ManualCase{"LowerCaseExe", "\\Program Files\\vtalarm\\vtalarm.exe",
                               "\\Program Files\\vtalarm\\vtalarm.htm"},
                    ManualCase{"CapitalExe", "\\Storage Card\\VTALARM.EXE", "\\Storage Card\\VTALARM.htm"}),
    [](const testing::TestParamInfo<ManualCase>& i) { return std::string(i.param.name); });

// No leaves everything running: the timer ticks on and a later Yes ends the
// program with code 0 at once.
TEST(Exit, NoKeepsTheToolRunningAndYesEndsItWithCodeZero) {
  Json scenario = apptest::toolScenario();
  // The text to match is only part of the question, without its full-width question mark. The box
  // opens at 2 s and No follows at 3 s, so the state at 5 s can only come from a tool that
  // outlived the answer.
  scenario["answers"] = Json::array({{{"match", "終了しますか"}, {"answer", "no"}, {"after", 1}}});
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", 40008}}, {{"at", 5}, {"state", true}}});
  scenario["end"] = 6;
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  std::vector<Json> boxes = apptest::named(run.events, "box");
  // The first box belongs to the tap at 2 s. The second is asked when the scenario ends at 6 s,
  // and Yes a second later gives the exit time of 7 s checked below.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"], "Ver.10.03\n\n終了しますか？");
  EXPECT_EQ(boxes[0]["caption"], "ヴォントラAlarm");
  EXPECT_EQ(boxes[0]["answer"], "no");
  EXPECT_EQ(boxes[1]["answer"], "yes");
  Json state = apptest::firstState(run);
  ASSERT_TRUE(state.is_object()) << "still running at 5 s";
  EXPECT_FALSE(state["mainWindow"].is_null());
  EXPECT_FALSE(state["menuBar"].is_null());
  std::vector<Json> exits = apptest::named(run.events, "processExit");
  ASSERT_FALSE(exits.empty());
  EXPECT_EQ(exits.back()["code"], 0);
  EXPECT_EQ(exits.back()["t"], 7.0) << "ended when Yes was given, a second after the end's question";
  EXPECT_EQ(run.programExitCode, 0);
}

TEST(Exit, YesEndsTheToolBeforeTheScenarioEnds) {
  Json scenario = apptest::toolScenario();
  scenario["answers"] = Json::array({{{"match", "終了しますか"}, {"answer", "yes"}, {"after", 0.5}}});
  scenario["timeline"] = Json::array({{{"at", 2}, {"command", 40008}}});
  // The end is far off, so an exit at 2.5 s (the tap at 2 s plus 0.5 s for the answer) can only
  // come from the menu command.
  scenario["end"] = 30;
  sim::RunResult run = apptest::play(scenario);
  ASSERT_EQ(run.status, 0) << run.problem;
  EXPECT_EQ(run.programExitCode, 0);
  std::vector<Json> exits = apptest::named(run.events, "processExit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0]["t"], 2.5);
  // Once the tool is gone, the scenario's end has nothing left to ask.
  EXPECT_EQ(apptest::named(run.events, "box").size(), 1u);
}

}  // namespace
