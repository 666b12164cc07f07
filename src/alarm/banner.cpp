// banner.cpp - painting the alert banner: a filled rectangle near the
// bottom of the screen with the alert text in it, on the device context the
// monitor tick holds, for as long as the countdown the proximity pass set
// runs. The banner's look follows the style of the alert text (its point's
// name) as alarm_rules.h says: red and higher up, or white.
// The device context's brush, font, text colour and background mode are
// left as they were found, and nothing created here outlives the call.
#include "alarm/banner.h"

#include <string.h>

#include "alarm/alarm_rules.h"
#include "app/app_state.h"
#include "position/screen_probes.h"

namespace {

const int BANNER_FONT_HEIGHT = 20;
const int STYLE_RAISE = 33;  // a red banner sits this much higher
// Distances from the bottom of the screen to the rectangle and the text
// box, and from the sides of the screen.
const int RECT_TOP_ABOVE = 72;
const int RECT_BOTTOM_ABOVE = 43;
const int RECT_SIDE = 20;
const int TEXT_TOP_ABOVE = 67;
const int TEXT_BOTTOM_ABOVE = 47;
const int TEXT_SIDE = 30;

// Fill: red 255, green and blue (s - 1) mod 256; text: all three (-s) mod 256.
COLORREF bannerFill(int s) {
  BYTE other = (BYTE)((s - 1) & 0xFF);
  return RGB(255, other, other);
}

COLORREF bannerTextColour(int s) {
  BYTE channel = (BYTE)((-s) & 0xFF);
  return RGB(channel, channel, channel);
}

void paintRectangle(HDC dc, int s) {
  int k = AppState.scale;
  int w = AppState.screenWidth;
  int h = AppState.screenHeight;
  HBRUSH brush = CreateSolidBrush(bannerFill(s));
  HGDIOBJ previous = SelectObject(dc, brush);
  Rectangle(dc, RECT_SIDE * k, h - (RECT_TOP_ABOVE + STYLE_RAISE * s) * k, w - RECT_SIDE * k,
            h - (RECT_BOTTOM_ABOVE + STYLE_RAISE * s) * k);
  if (previous) SelectObject(dc, previous);
  DeleteObject(brush);
}

void paintText(HDC dc, int s) {
  int k = AppState.scale;
  int w = AppState.screenWidth;
  int h = AppState.screenHeight;
  LOGFONTW record;
  memset(&record, 0, sizeof(record));
  record.lfHeight = BANNER_FONT_HEIGHT * k;
  record.lfCharSet = SHIFTJIS_CHARSET;
  record.lfPitchAndFamily = FIXED_PITCH;
  HFONT font = CreateFontIndirectW(&record);
  HGDIOBJ previousFont = font ? SelectObject(dc, font) : NULL;
  COLORREF previousColour = SetTextColor(dc, bannerTextColour(s));
  int previousMode = SetBkMode(dc, TRANSPARENT);
  RECT box;
  box.left = TEXT_SIDE * k;
  box.top = h - (TEXT_TOP_ABOVE + STYLE_RAISE * s) * k;
  box.right = w - TEXT_SIDE * k;
  box.bottom = h - (TEXT_BOTTOM_ABOVE + STYLE_RAISE * s) * k;
  DrawTextW(dc, AppState.alertText, (int)wcslen(AppState.alertText), &box, 0);
  if (previousMode) SetBkMode(dc, previousMode);
  if (previousColour != CLR_INVALID) SetTextColor(dc, previousColour);
  if (previousFont) SelectObject(dc, previousFont);
  if (font) DeleteObject(font);
}

}  // namespace

void drawAlertBanner(void) {
  if (AppState.alertCountdown <= 0) return;
  AppState.alertCountdown -= 1;
  if (bottomBarMissing() != 0) return;
  AppState.alertStyle = bannerStyle(pointStyle(AppState.alertText));
  int s = AppState.alertStyle;
  HDC dc = AppState.targetDC;
  paintRectangle(dc, s);
  paintText(dc, s);
}
