// alarm_rules_test.cpp - the alarm's rules as the proximity pass, the banner
// and the report take them: the style a name's marks select, the shape of
// every style's ladder, each style's banner and the sound of each level.
#include <gtest/gtest.h>

#include <string>

#include "alarm/alarm_rules.h"

namespace {

TEST(AlarmRules, styleFromTheMarksInTheName) {
  struct Case {
    const char16_t* name;
    int style;
  } cases[] = {
      {u"", STYLE_PLAIN},           {u"Tower", STYLE_PLAIN},      {u"! !", STYLE_PLAIN},
      {u"A!B!", STYLE_PLAIN},       {u"ＧＡＴＥ！！", STYLE_PLAIN},  // full-width marks are not marks
      {u"Gate!!", STYLE_DOUBLE},    {u"!!Gate", STYLE_DOUBLE},    {u"G!!a!!te", STYLE_DOUBLE},
      {u"Pass!!!", STYLE_TRIPLE},   {u"!!!!", STYLE_TRIPLE},      {u"A!!B!!!", STYLE_TRIPLE},
      {u"100m 交差点!!!", STYLE_TRIPLE},  // an alert text holds the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(pointStyle(c.name), c.style);
  }
}

TEST(AlarmRules, everyLadderRunsWidestFirstWithinTheLevels) {
  LadderStep plain[MAX_LADDER_STEPS];
  int plainCount = ladderSteps(STYLE_PLAIN, plain);
  for (int style = 0; style < STYLE_COUNT; ++style) {
    SCOPED_TRACE(style);
    LadderStep steps[MAX_LADDER_STEPS];
    int count = ladderSteps(style, steps);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, MAX_LADDER_STEPS);
    for (int k = 0; k < count; ++k) {
      EXPECT_GT(steps[k].threshold, 0);
      if (k > 0) {
        EXPECT_LT(steps[k].threshold, steps[k - 1].threshold) << k;
        EXPECT_GE(steps[k].level, steps[k - 1].level) << k;
      }
      EXPECT_GE(steps[k].level, LOWEST_ALARM_LEVEL);
      EXPECT_LE(steps[k].level, HIGHEST_ALARM_LEVEL);
      EXPECT_NE(steps[k].format, nullptr);
    }
    // Every style starts with the same far steps.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(steps[k].threshold, plain[k].threshold);
  }
  // A style the rules do not know runs the plain ladder.
  LadderStep unknown[MAX_LADDER_STEPS];
  EXPECT_EQ(ladderSteps(STYLE_COUNT, unknown), plainCount);
  EXPECT_EQ(ladderSteps(-1, unknown), plainCount);
}

TEST(AlarmRules, bannerOfEachStyle) {
  EXPECT_EQ(bannerStyle(STYLE_PLAIN), BANNER_WHITE);
  EXPECT_EQ(bannerStyle(STYLE_DOUBLE), BANNER_RED);
  EXPECT_EQ(bannerStyle(STYLE_TRIPLE), BANNER_RED);
  EXPECT_EQ(bannerStyle(STYLE_COUNT), BANNER_WHITE);
}

TEST(AlarmRules, alarmSoundsAndTheirLevels) {
  struct Case {
    const char16_t* path;
    int level;
  } cases[] = {
      {u"\\Windows\\Alarm1.wav", 1},  {u"\\Windows\\Alarm4.wav", 4},   {u"\\Windows\\Alarm5.wav", 0},
      {u"\\Windows\\Alarm0.wav", 0},  {u"\\Windows\\Alarm1.WAV", 0},   {u"\\Windows\\Alarm1.wav.bak", 0},
      {u"\\Windows\\Alarm.wav", 0},   {u"\\Windows\\Infbeg.wav", 0},   {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(alarmSoundLevel(c.path), c.level);
  }
  for (int level = LOWEST_ALARM_LEVEL; level <= HIGHEST_ALARM_LEVEL; ++level) {
    WCHAR path[32];
    wsprintfW(path, ALARM_SOUND_FORMAT, level);
    EXPECT_EQ(alarmSoundLevel(path), level);
  }
}

}  // namespace
