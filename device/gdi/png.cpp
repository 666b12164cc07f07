// png.cpp - screenshots: the framebuffer, or a part of it, written as an
// 8-bit RGB PNG with libpng.
#include <png.h>

#include <algorithm>
#include <vector>

#include "core/device.h"
#include "gdi/gdi_state.h"
#include "gdi/screen.h"

namespace dev {

bool writeScreenshot(const std::filesystem::path& file, const RECT* crop) {
  gdi::ScreenState& s = gdi::state();
  int64_t left = 0, top = 0, right = s.width, bottom = s.height;
  if (crop) {
    left = std::max<int64_t>(left, crop->left);
    top = std::max<int64_t>(top, crop->top);
    right = std::min<int64_t>(right, crop->right);
    bottom = std::min<int64_t>(bottom, crop->bottom);
  }
  if (left >= right || top >= bottom) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(right - left);
  image.height = static_cast<png_uint_32>(bottom - top);
  image.format = PNG_FORMAT_RGB;
  // Speed over size: long replays take thousands of screenshots.
  image.flags = PNG_IMAGE_FLAG_FAST;
  std::vector<png_byte> rgb(static_cast<size_t>(image.width) * image.height * 3);
  size_t i = 0;
  for (int64_t y = top; y < bottom; ++y) {
    for (int64_t x = left; x < right; ++x) {
      COLORREF c = s.pixels[static_cast<size_t>(y) * s.width + static_cast<size_t>(x)];
      rgb[i++] = GetRValue(c);
      rgb[i++] = GetGValue(c);
      rgb[i++] = GetBValue(c);
    }
  }
  bool ok = png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (ok) device().emit("screenshot", Json{{"path", file.string()}});
  return ok;
}

}  // namespace dev
