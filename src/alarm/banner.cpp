// banner.cpp - painting the alert banner: a filled rectangle near the
// bottom of the screen with the alert text in it, on the device context the
// monitor tick holds, for as long as the countdown the proximity pass set
// runs. The banner's look follows the style of the alert text (its point's
// name) as alarm_rules.h says: red and higher up, or white; its place,
// font and colours are banner_layout.h's.
// The device context's brush, font, text colour and background mode are
// left as they were found, and nothing created here outlives the call.
#include "alarm/banner.h"

#include <string.h>

#include "alarm/alarm_rules.h"
#include "alarm/banner_layout.h"
#include "app/app_state.h"
#include "position/screen_probes.h"

namespace {

void paintRectangle(HDC dc, const BannerLayout& layout) {
  HBRUSH brush = CreateSolidBrush(layout.fill);
  HGDIOBJ previous = SelectObject(dc, brush);
  Rectangle(dc, layout.rect.left, layout.rect.top, layout.rect.right, layout.rect.bottom);
  if (previous) SelectObject(dc, previous);
  DeleteObject(brush);
}

void paintText(HDC dc, const BannerLayout& layout) {
  HFONT font = CreateFontIndirectW(&layout.font);
  HGDIOBJ previousFont = font ? SelectObject(dc, font) : NULL;
  COLORREF previousColour = SetTextColor(dc, layout.text);
  int previousMode = SetBkMode(dc, TRANSPARENT);
  RECT box = layout.textBox;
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
  BannerLayout layout =
      bannerLayout(AppState.alertStyle, AppState.screenWidth, AppState.screenHeight, AppState.scale);
  HDC dc = AppState.targetDC;
  paintRectangle(dc, layout);
  paintText(dc, layout);
}
