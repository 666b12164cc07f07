// banner_layout.h - where the alert banner stands and how it looks: for a
// banner (BANNER_WHITE or BANNER_RED, alarm_rules.h), the screen's size and
// the tool's scale, the rectangle, the box its text is drawn in, the font
// asked for and the colours. The banner paints by it, and so does the Wine
// tier's driver when it draws candidates to tell a banner on the screen.
// A pure function: it calls nothing.
#ifndef VTALARM_ALARM_BANNER_LAYOUT_H
#define VTALARM_ALARM_BANNER_LAYOUT_H

#include <windows.h>

struct BannerLayout {
  RECT rect;         // Rectangle's corners: the pen's edge, filled inside
  RECT textBox;      // DrawTextW's box (the text is cut at it)
  LOGFONTW font;     // the request: 20 x scale high, Shift JIS, fixed pitch
  COLORREF fill;     // white, or red for the raised banner
  COLORREF text;     // black on white, white on red
};

BannerLayout bannerLayout(int banner, int screenWidth, int screenHeight, int scale);

#endif
