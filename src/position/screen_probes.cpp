// screen_probes.cpp - the bottom-bar and indicator probes: a few pixels of
// AppState.targetDC at positions computed from the screen size of the last
// resize and the scale. A pixel outside the device context reads as
// CLR_INVALID, which is neither black, white nor orange.
#include "position/screen_probes.h"

#include "app/app_state.h"
#include "host/host_ids.h"

namespace {

const COLORREF BAR_BLACK = 0x000000;
// White as a 24-bit screen stores it, and as the handhelds' 5-6-5 frame
// buffers store it (low bits dropped): both mean white, as for the zoom
// knob, or the inner-row check could never fire on a 16-bit screen.
const COLORREF BAR_WHITE = 0xFFFFFF;
const COLORREF BAR_WHITE_565 = 0xF8FCF8;
const int BAR_EDGE_ROWS_UP = 26;   // the bar's top row, above the bottom edge
const int BAR_INNER_ROWS_UP = 25;  // the row checked below it
const int EDGE_COLUMNS[] = {20, 40, 70, 100, 150};
const int INNER_COLUMNS[] = {20, 40, 70};
const int INDICATOR_LEFT_OF_EDGE = 20;
const int INDICATOR_ROW = 31;

}  // namespace

int bottomBarMissing(void) {
  int s = AppState.scale;
  int edgeRow = AppState.screenHeight - BAR_EDGE_ROWS_UP * s;
  int innerRow = AppState.screenHeight - BAR_INNER_ROWS_UP * s;
  for (int column : EDGE_COLUMNS)
    if (GetPixel(AppState.targetDC, column * s, edgeRow) != BAR_BLACK) return 1;
  for (int column : INNER_COLUMNS) {
    COLORREF colour = GetPixel(AppState.targetDC, column * s, innerRow);
    if (colour == BAR_WHITE || colour == BAR_WHITE_565) return 1;
  }
  return 0;
}

bool indicatorLit(void) {
  int s = AppState.scale;
  COLORREF colour = GetPixel(AppState.targetDC, AppState.screenWidth - INDICATOR_LEFT_OF_EDGE * s, INDICATOR_ROW * s);
  return colour == HOST_INDICATOR_ORANGE || colour == HOST_INDICATOR_ORANGE_565;
}
