// alarm_rules.h - the alarm's rules, in one place: the style a point's name
// selects, the threshold ladder each style runs and the banner each style
// is shown with. The proximity pass and the banner follow them, and so do
// the runner's report (rings, legend) and replay (the style of each row).
//
// A new style is a mark in POINT_STYLE_MARKS, its ladder in ladderSteps and
// its banner in bannerStyle (alarm_rules.cpp), with STYLE_COUNT raised.
#ifndef VTALARM_ALARM_ALARM_RULES_H
#define VTALARM_ALARM_ALARM_RULES_H

#include <windows.h>

// Point styles, by a mark anywhere in the name.
const int STYLE_PLAIN = 0;   // no mark
const int STYLE_DOUBLE = 1;  // "!!"
const int STYLE_TRIPLE = 2;  // "!!!" (which holds "!!" too: the longer mark wins)
const int STYLE_COUNT = 3;

// The style of a point's name (or of an alert text, which holds the name).
int pointStyle(const WCHAR* name);

// One step of a ladder: the alert fires when the proximity distance drops
// across `threshold` (in the units of proximityDistance, about a tenth of a
// metre), plays Alarm<level>.wav and shows `format` filled with the name,
// preceded by `metres` when that is 0 or more.
struct LadderStep {
  LONG threshold;
  int level;
  const WCHAR* format;
  int metres;
};
const int LADDER_NO_METRES = -1;
const int MAX_LADDER_STEPS = 24;
// The lowest and highest alarm level of any step.
const int LOWEST_ALARM_LEVEL = 1;
const int HIGHEST_ALARM_LEVEL = 4;

// The sound a step of a level plays: this format filled with the level,
// "\\Windows\\Alarm<level>.wav".
extern const WCHAR* const ALARM_SOUND_FORMAT;
// The level of an alarm sound's path, LOWEST_ALARM_LEVEL to
// HIGHEST_ALARM_LEVEL, or 0 when the path is no sound of an alarm.
int alarmSoundLevel(const WCHAR* path);

// Fills `steps` (room for MAX_LADDER_STEPS) with the ladder of a style,
// widest first, the order the proximity pass tries them in; gives their
// number. An unknown style has the plain ladder.
int ladderSteps(int style, LadderStep* steps);

// Banners: a white one at the bottom, or a red one raised above it.
const int BANNER_WHITE = 0;
const int BANNER_RED = 1;
int bannerStyle(int style);

#endif
