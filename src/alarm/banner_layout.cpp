// banner_layout.cpp - the banner's rectangle, text box, font and colours
// (see banner_layout.h).
#include "alarm/banner_layout.h"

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

RECT fromBottom(int side, int topAbove, int bottomAbove, int raise, int width, int height, int k) {
  RECT r;
  r.left = side * k;
  r.top = height - (topAbove + raise) * k;
  r.right = width - side * k;
  r.bottom = height - (bottomAbove + raise) * k;
  return r;
}

}  // namespace

BannerLayout bannerLayout(int banner, int screenWidth, int screenHeight, int scale) {
  BannerLayout layout = {};
  int raise = STYLE_RAISE * banner;
  layout.rect = fromBottom(RECT_SIDE, RECT_TOP_ABOVE, RECT_BOTTOM_ABOVE, raise, screenWidth, screenHeight, scale);
  layout.textBox = fromBottom(TEXT_SIDE, TEXT_TOP_ABOVE, TEXT_BOTTOM_ABOVE, raise, screenWidth, screenHeight, scale);
  layout.font.lfHeight = BANNER_FONT_HEIGHT * scale;
  layout.font.lfCharSet = SHIFTJIS_CHARSET;
  layout.font.lfPitchAndFamily = FIXED_PITCH;
  // Fill: red 255, green and blue (banner - 1) mod 256; text: all three
  // (-banner) mod 256.
  BYTE other = (BYTE)((banner - 1) & 0xFF);
  layout.fill = RGB(255, other, other);
  BYTE channel = (BYTE)((-banner) & 0xFF);
  layout.text = RGB(channel, channel, channel);
  return layout;
}
