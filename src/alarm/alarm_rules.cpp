// alarm_rules.cpp - the marks of the point styles, the threshold ladders and
// the banner of each style (see alarm_rules.h).
#include "alarm/alarm_rules.h"

namespace {

// Tried in order: a longer mark before the marks it holds.
struct StyleMark {
  const WCHAR* mark;
  int style;
};

const StyleMark POINT_STYLE_MARKS[] = {
    {TEXT("!!!"), STYLE_TRIPLE},
    {TEXT("!!"), STYLE_DOUBLE},
};

// Fixed steps of every point, and the 500 m and 100 m steps of a plain point.
struct FixedStep {
  LONG threshold;
  const WCHAR* format;
  int level;
};

const FixedStep COMMON_STEPS[] = {
    {103000, TEXT("10km %s"), 1},
    {51000, TEXT("5 km %s"), 1},
    {11000, TEXT("1 km %s"), 2},
};

const FixedStep PLAIN_STEPS[] = {
    {5500, TEXT("500m %s"), 3},
    {1500, TEXT("100m %s"), 4},
};

// The fine steps, generated: from `first` down by `stride` while above
// `last`, printing (threshold - margin) / 10 metres.
struct FineRun {
  LONG first;
  LONG last;
  LONG stride;
  LONG margin;
  int level;
};

const WCHAR* const METRE_FORMAT = TEXT("%dm %s");
const FineRun FAR_FINE_RUN = {9500, 5000, 1000, 500, 2};  // "!!!" only
const FineRun NEAR_FINE_RUNS[] = {
    {5000, 1500, 500, 500, 3},
    {1500, 0, 250, 250, 4},
};

// Appends to a ladder of `count` steps, never past MAX_LADDER_STEPS.
void addStep(LadderStep* steps, int* count, LONG threshold, int level, const WCHAR* format, int metres) {
  if (*count >= MAX_LADDER_STEPS) return;
  LadderStep step = {threshold, level, format, metres};
  steps[(*count)++] = step;
}

void addFixedSteps(LadderStep* steps, int* count, const FixedStep* fixed, int n) {
  for (int k = 0; k < n; ++k) addStep(steps, count, fixed[k].threshold, fixed[k].level, fixed[k].format, LADDER_NO_METRES);
}

void addFineRun(LadderStep* steps, int* count, const FineRun* run) {
  for (LONG t = run->first; t > run->last; t -= run->stride)
    addStep(steps, count, t, run->level, METRE_FORMAT, (int)((t - run->margin) / 10));
}

}  // namespace

// True when `mark` stands at `text`.
static int markAt(const WCHAR* text, const WCHAR* mark) {
  for (; *mark; ++text, ++mark)
    if (*text != *mark) return 0;
  return 1;
}

// The first mark of the table found anywhere in the name wins, as if each
// were searched for in turn; one pass over the name finds them all.
int pointStyle(const WCHAR* name) {
  const int marks = (int)(sizeof(POINT_STYLE_MARKS) / sizeof(POINT_STYLE_MARKS[0]));
  int found = marks;
  for (const WCHAR* p = name; *p && found > 0; ++p)
    for (int k = 0; k < found; ++k)
      if (*p == POINT_STYLE_MARKS[k].mark[0] && markAt(p, POINT_STYLE_MARKS[k].mark)) found = k;
  return found < marks ? POINT_STYLE_MARKS[found].style : STYLE_PLAIN;
}

int ladderSteps(int style, LadderStep* steps) {
  int count = 0;
  addFixedSteps(steps, &count, COMMON_STEPS, sizeof(COMMON_STEPS) / sizeof(COMMON_STEPS[0]));
  if (style != STYLE_DOUBLE && style != STYLE_TRIPLE) {
    addFixedSteps(steps, &count, PLAIN_STEPS, sizeof(PLAIN_STEPS) / sizeof(PLAIN_STEPS[0]));
    return count;
  }
  if (style == STYLE_TRIPLE) addFineRun(steps, &count, &FAR_FINE_RUN);
  for (const FineRun& run : NEAR_FINE_RUNS) addFineRun(steps, &count, &run);
  return count;
}

int bannerStyle(int style) { return style == STYLE_DOUBLE || style == STYLE_TRIPLE ? BANNER_RED : BANNER_WHITE; }

const WCHAR* const ALARM_SOUND_FORMAT = TEXT("\\Windows\\Alarm%d.wav");

int alarmSoundLevel(const WCHAR* path) {
  const int SOUND_PATH_UNITS = 32;
  WCHAR sound[SOUND_PATH_UNITS];
  for (int level = LOWEST_ALARM_LEVEL; level <= HIGHEST_ALARM_LEVEL; ++level) {
    wsprintfW(sound, ALARM_SOUND_FORMAT, level);
    if (wcscmp(sound, path) == 0) return level;
  }
  return 0;
}
