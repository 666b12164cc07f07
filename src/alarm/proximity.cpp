// proximity.cpp - the proximity pass: the distance from the current
// position to every point of the list, the threshold ladder of each point
// (its style and ladder as alarm_rules.h gives them), the alert text, the
// alarm sound and the start of the banner countdown.
//
// Defined results where the arithmetic could go wrong:
// - Coordinate differences are taken between the two values made doubles
//   (exact: every 32-bit value and every difference of two of them is a
//   double), so a point on the far side of the 32-bit range stays far away
//   instead of wrapping round to look near. For every pair whose difference
//   fits in 32 bits this is the same number as a 32-bit subtraction.
// - The distance is truncated toward zero; a value at or above 2^31 (not
//   reachable from 32-bit coordinates, kept as a guard) becomes 2^31 - 1.
// - The deferral raise of a stored distance saturates at 2^31 - 1.
// - The alert text is formatted into a buffer that holds any row and then
//   cut to the 63 units of alertText, never between the two halves of a
//   surrogate pair.
//
// Rows: a row is read with readPointRow and split in place as splitPointRow
// splits it (from the right, so an empty name or a name with commas keeps
// its fields; the name is ended in the row buffer itself). A
// row that cannot be read into the row buffer (longer than 127 units) or
// does not split into a name and two decimal numbers is skipped: it gets no
// distance, no style and no alert, and its stored distance is left as it
// is. Such a row has no position to approach, and guessing one from a
// broken number could raise a false alarm.
#include "alarm/proximity.h"

#include <math.h>

#include "alarm/alarm_rules.h"
#include "app/app_state.h"
#include "points/point_row.h"

namespace {

const LONG ALERT_COUNTDOWN_TICKS = 6;
const LONG DEFERRAL_RAISE = 10000;
const LONG NO_ALERT = -1;

const LONG LARGEST_LONG = 0x7FFFFFFF;    // a LONG is 32 bits on the platform
const double LONG_LIMIT = 2147483648.0;  // 2^31, the first double above it

// Any message: a five-unit prefix and a whole row.
const int ALERT_FORMAT_UNITS = POINT_ROW_UNITS + 16;
const int SOUND_PATH_UNITS = 32;

// Every row a pass evaluates has its entry in lastDistance.
static_assert(MAX_EVALUATED_ROWS < LAST_DISTANCE_COUNT, "lastDistance holds every evaluated row");

// The pass in progress: the alarm level of its last firing, and the
// ladder of every style.
struct PassState {
  int level;
  LadderStep ladders[STYLE_COUNT][MAX_LADDER_STEPS];
  int ladderLengths[STYLE_COUNT];
  LONG outermost[STYLE_COUNT];  // the largest threshold of each ladder
};

LONG saturatingAdd(LONG value, LONG raise) {
  if (value > LARGEST_LONG - raise) return LARGEST_LONG;
  return value + raise;
}

LONG truncateDistance(double value) {
  if (!(value < LONG_LIMIT)) return LARGEST_LONG;
  return (LONG)value;
}

// Copies a formatted message into alertText, cut to what the field holds.
void storeAlertText(const WCHAR* message) {
  int length = (int)wcslen(message);
  if (length > ALERT_TEXT_UNITS - 1) {
    length = ALERT_TEXT_UNITS - 1;
    WCHAR last = message[length - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --length;  // keep a pair whole
  }
  for (int i = 0; i < length; ++i) AppState.alertText[i] = message[i];
  AppState.alertText[length] = 0;
}

// The crossing test and, when it passes, the firing of one step for row i.
// A metre value below 0 means the step's format takes the name only.
void runStep(int i, LONG n, LONG threshold, int level, const WCHAR* format, int metres, const WCHAR* name,
             PassState* pass) {
  LONG prev = AppState.lastDistance[i];
  if (!(n < prev && n < threshold && prev > threshold)) return;
  if (AppState.alertIndex != NO_ALERT) {
    LONG* deferred = &AppState.lastDistance[AppState.alertIndex];
    *deferred = saturatingAdd(*deferred, DEFERRAL_RAISE);
  }
  AppState.alertIndex = i;
  pass->level = level;
  WCHAR message[ALERT_FORMAT_UNITS];
  if (metres < 0) wsprintfW(message, format, name);
  else wsprintfW(message, format, metres, name);
  storeAlertText(message);
}

void runLadder(int i, LONG n, const WCHAR* name, int style, PassState* pass) {
  if (style < 0 || style >= STYLE_COUNT) style = STYLE_PLAIN;
  // A step fires only for a distance below its threshold.
  if (n >= pass->outermost[style]) return;
  const LadderStep* steps = pass->ladders[style];
  for (int k = 0; k < pass->ladderLengths[style]; ++k)
    runStep(i, n, steps[k].threshold, steps[k].level, steps[k].format, steps[k].metres, name, pass);
}

void playAlarmSound(int level) {
  WCHAR path[SOUND_PATH_UNITS];
  wsprintfW(path, ALARM_SOUND_FORMAT, level);
  PlaySoundW(path, NULL, SND_ASYNC);
}

}  // namespace

LONG proximityDistance(LONG fromLon, LONG fromLat, LONG toLon, LONG toLat) {
  double dLon = (double)fromLon - (double)toLon;
  double dLat = (double)fromLat - (double)toLat;
  double a = pow(dLon * PROXIMITY_LON_SCALE, 2.0);
  double b = pow(dLat * PROXIMITY_LAT_SCALE, 2.0);
  double s = sqrt(b + a);
  return truncateDistance(s * PROXIMITY_DISTANCE_SCALE);
}

void evaluateProximity(void) {
  LRESULT count = SendMessageW(AppState.pointList, LB_GETCOUNT, 0, 0);
  if (count > MAX_EVALUATED_ROWS) count = MAX_EVALUATED_ROWS;
  if (count == 0) return;
  AppState.alertIndex = NO_ALERT;
  if (count < 0) return;
  PassState pass;
  pass.level = 0;
  for (int style = 0; style < STYLE_COUNT; ++style) {
    pass.ladderLengths[style] = ladderSteps(style, pass.ladders[style]);
    pass.outermost[style] = 0;
    for (int k = 0; k < pass.ladderLengths[style]; ++k)
      if (pass.ladders[style][k].threshold > pass.outermost[style]) pass.outermost[style] = pass.ladders[style][k].threshold;
  }
  WCHAR row[POINT_ROW_UNITS];
  PointRowParts parts;
  for (int i = 0; i < (int)count; ++i) {
    int length = readPointRow(AppState.pointList, i, row);
    if (length < 0 || !findPointRowParts(row, length, &parts)) continue;
    row[parts.nameLength] = 0;
    const WCHAR* name = row;
    LONG n = proximityDistance(AppState.currentLon, AppState.currentLat, parts.lon, parts.lat);
    int style = pointStyle(name);
    AppState.alertStyle = style;
    // Every step needs the distance to have dropped; a row that came no
    // nearer skips its ladder.
    if (n < AppState.lastDistance[i]) runLadder(i, n, name, style, &pass);
    AppState.lastDistance[i] = n;
  }
  if (AppState.alertIndex == NO_ALERT) return;
  if (AppState.alarmSoundEnabled == 1) playAlarmSound(pass.level);
  AppState.alertCountdown = ALERT_COUNTDOWN_TICKS;
}
