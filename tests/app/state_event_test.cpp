// state_event_test.cpp - the `state` event: one key per AppState field with
// the value's form the event contract gives, and the same events in every
// run of a scenario.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace {

using apptest::Json;

// Null counts as a right form here because a handle may be unset when the state is taken; a set
// one must be an unsigned number, so a negative number or a text fails.
const char* const HANDLES[] = {"appInstance", "mainWindow", "pointList",  "coordLabel",    "fileLabel", "folderLabel",
                               "menuBar",     "menuHandle", "savedListProc", "targetWindow", "targetDC", "keyHook"};
const char* const TEXTS[] = {"cardName", "hostExePath", "logFolder", "searchAppPath", "rcmPath", "alertText",
                             "trackLogName"};
// An integer may be negative, as alertIndex is at -1, but a JSON true or false is not an integer:
// the options have to be written as 0 or 1.
const char* const NUMBERS[] = {"scale",          "hostEdition",   "alarmSoundEnabled", "keyOptionEnabled",
                               "powerOptionEnabled", "clearTypeKeyMissing", "screenWidth", "screenHeight",
                               "currentLon",     "currentLat",    "readPhase",         "alertIndex",
                               "alertStyle",     "alertCountdown", "zoomBarX",         "trackLogEnabled"};

// The three lists and the three arrays below must together name every field. A new AppState field
// that reaches the event needs an entry here too, or the count at the end no longer matches.
TEST(StateEvent, HoldsEveryFieldInItsForm) {
  sim::RunResult run = apptest::play(apptest::toolScenario({{"clearType", true}}));
  ASSERT_EQ(run.status, 0) << run.problem;
  Json state = apptest::firstState(run);
  ASSERT_TRUE(state.is_object());
  size_t fields = 0;
  for (const char* h : HANDLES) {
    EXPECT_TRUE(state[h].is_null() || state[h].is_number_unsigned()) << h;
    ++fields;
  }
  for (const char* t : TEXTS) {
    EXPECT_TRUE(state[t].is_string()) << t;
    ++fields;
  }
  for (const char* n : NUMBERS) {
    EXPECT_TRUE(state[n].is_number_integer()) << n;
    ++fields;
  }
  ASSERT_TRUE(state["lastDistance"].is_array());
  EXPECT_EQ(state["lastDistance"].size(), 301u);
  ASSERT_TRUE(state["zoomBarRect"].is_array());
  EXPECT_EQ(state["zoomBarRect"].size(), 4u);
  ASSERT_TRUE(state["powerHistory"].is_array());
  EXPECT_EQ(state["powerHistory"].size(), 3u);
  fields += 3;
  // 12 handles, 7 texts, 16 numbers and 3 arrays make 38 fields; with t and event the object has
  // 40 keys. A key in none of the lists makes it larger and fails here.
  EXPECT_EQ(state.size(), fields + 2) << "the fields, t and event: " << state.dump();
  // Values start-up and creation set.
  EXPECT_FALSE(state["mainWindow"].is_null());
  EXPECT_FALSE(state["savedListProc"].is_null());
  EXPECT_EQ(state["clearTypeKeyMissing"], 0);
  EXPECT_EQ(state["alertIndex"], -1);
}

TEST(StateEvent, ClearTypeKeyMissingHoldsTheOpenError) {
  // The default scenario sets no clearType, so opening the key fails and the field keeps the error
  // code 2, not a plain 1.
  sim::RunResult run = apptest::play(apptest::toolScenario());
  ASSERT_EQ(run.status, 0) << run.problem;
  EXPECT_EQ(apptest::firstState(run)["clearTypeKeyMissing"], 2) << "ERROR_FILE_NOT_FOUND";
}

TEST(StateEvent, EveryRunOfAScenarioGivesTheSameEvents) {
  Json scenario = apptest::toolScenario({{"storageCard", "Storage Card"}});
  sim::RunResult first = apptest::play(scenario);
  sim::RunResult second = apptest::play(scenario);
  ASSERT_EQ(first.status, 0) << first.problem;
  // Whole events are compared in order, their times included, so a change in timing alone fails
  // too.
  EXPECT_EQ(Json(first.events), Json(second.events));
}

}  // namespace
