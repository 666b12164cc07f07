// png.cpp - screenshots: the framebuffer, or a part of it, written as an
// 8-bit RGB PNG with libpng. Long replays take a thousand screenshots, so
// they are written for speed: each row filtered against its left neighbour
// (the screen's flat areas become runs of zeros) and deflated with run
// lengths only, at the fastest level.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/device.h"
#include "gdi/gdi_state.h"
#include "gdi/screen.h"

namespace dev {

namespace {

// Writes rows (RGB, width * 3 bytes each) to file; false on any failure.
// Nothing with a destructor lives in this frame: libpng leaves it by
// longjmp on an error.
bool writeRgbPng(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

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
  size_t width = static_cast<size_t>(right - left), height = static_cast<size_t>(bottom - top);
  std::vector<png_byte> rgb(width * height * 3);
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) {
    png_bytep out = rows[y] = rgb.data() + y * width * 3;
    const COLORREF* in = s.pixels.data() + (static_cast<size_t>(top) + y) * s.width + static_cast<size_t>(left);
    for (size_t x = 0; x < width; ++x, out += 3) {
      COLORREF c = in[x];
      out[0] = GetRValue(c);
      out[1] = GetGValue(c);
      out[2] = GetBValue(c);
    }
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = writeRgbPng(f, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data());
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
  }
  device().emit("screenshot", Json{{"path", file.string()}});
  return true;
}

}  // namespace dev
