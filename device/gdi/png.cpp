// png.cpp - screenshots: the framebuffer, or a part of it, written as a
// PNG with libpng. Long replays take a thousand screenshots, so they are
// written for speed: a screen of at most 256 colours (the usual case) as
// one palette byte a pixel filtered against the row above (most rows of a
// screen repeat the one above, and then filter to a run of zeros), else as
// 8-bit RGB filtered against the left neighbour; either way deflated with
// run lengths only, at the fastest level (the screen's flat areas are long
// runs).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "core/device.h"
#include "gdi/gdi_state.h"
#include "gdi/screen.h"

namespace dev {

namespace {

constexpr size_t PALETTE_COLOURS = 256;
constexpr int PALETTE_SLOT_BITS = 9;
constexpr size_t PALETTE_SLOTS = size_t{1} << PALETTE_SLOT_BITS;  // twice the colours: a short probe

// Writes rows (palette indices, or RGB when palette is empty) to file;
// false on any failure. Nothing with a destructor lives in this frame:
// libpng leaves it by longjmp on an error.
bool writePng(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows, const png_color* palette,
              int colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colours) png_set_PLTE(png, info, palette, colours);
  // The indices are made from the palette itself: libpng need not check them.
  if (colours) png_set_check_for_invalid_index(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, colours ? PNG_FILTER_UP : PNG_FILTER_SUB);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The pixels as palette indices; false when they hold more than 256
// colours.
bool toPalette(const ScreenCapture& s, std::vector<png_byte>& out, std::vector<png_color>& palette) {
  size_t width = s.width, height = s.height;
  std::vector<COLORREF> colours;
  // The colours met so far by a hash of their value (a slot holds an index
  // + 1, 0 when free), in the order they were met.
  uint16_t slots[PALETTE_SLOTS] = {};
  auto indexOf = [&](COLORREF c) -> std::optional<png_byte> {
    uint32_t h = static_cast<uint32_t>(c * 2654435761u) >> (32 - PALETTE_SLOT_BITS);
    for (;; h = (h + 1) & (PALETTE_SLOTS - 1)) {
      if (slots[h] == 0) break;
      if (colours[slots[h] - 1] == c) return static_cast<png_byte>(slots[h] - 1);
    }
    if (colours.size() == PALETTE_COLOURS) return std::nullopt;
    colours.push_back(c);
    slots[h] = static_cast<uint16_t>(colours.size());
    return static_cast<png_byte>(colours.size() - 1);
  };
  out.resize(width * height);
  COLORREF last = 0;
  png_byte lastIndex = 0;
  bool any = false;
  for (size_t y = 0; y < height; ++y) {
    const COLORREF* in = s.pixels.data() + y * width;
    png_byte* row = out.data() + y * width;
    // Most rows of a screen repeat the row above: its indices, unlooked-at.
    if (y > 0 && std::memcmp(in, in - width, width * sizeof(COLORREF)) == 0) {
      std::memcpy(row, row - width, width);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      COLORREF c = in[x];
      if (!any || c != last) {
        std::optional<png_byte> index = indexOf(c);
        if (!index) return false;
        last = c;
        lastIndex = *index;
        any = true;
      }
      row[x] = lastIndex;
    }
  }
  palette.clear();
  for (COLORREF c : colours) palette.push_back(png_color{GetRValue(c), GetGValue(c), GetBValue(c)});
  return true;
}

}  // namespace

std::optional<ScreenCapture> captureScreen(const RECT* crop, ScreenCapture reuse) {
  gdi::ScreenState& s = gdi::state();
  int64_t left = 0, top = 0, right = s.width, bottom = s.height;
  if (crop) {
    left = std::max<int64_t>(left, crop->left);
    top = std::max<int64_t>(top, crop->top);
    right = std::min<int64_t>(right, crop->right);
    bottom = std::min<int64_t>(bottom, crop->bottom);
  }
  if (left >= right || top >= bottom) return std::nullopt;
  ScreenCapture c = std::move(reuse);
  c.width = static_cast<size_t>(right - left), c.height = static_cast<size_t>(bottom - top);
  c.pixels.resize(c.width * c.height);
  for (size_t y = 0; y < c.height; ++y) {
    const COLORREF* in = s.pixels.data() + (static_cast<size_t>(top) + y) * static_cast<size_t>(s.width) +
                         static_cast<size_t>(left);
    std::copy(in, in + c.width, c.pixels.data() + y * c.width);
  }
  return c;
}

bool writeCapturePng(const ScreenCapture& capture, const std::filesystem::path& file) {
  size_t width = capture.width, height = capture.height;
  std::vector<png_byte> pixels;
  std::vector<png_color> palette;
  bool indexed = toPalette(capture, pixels, palette);
  size_t rowBytes = indexed ? width : width * 3;
  if (!indexed) {
    palette.clear();
    pixels.resize(width * height * 3);
    for (size_t y = 0; y < height; ++y) {
      png_bytep out = pixels.data() + y * rowBytes;
      const COLORREF* in = capture.pixels.data() + y * width;
      for (size_t x = 0; x < width; ++x, out += 3) {
        COLORREF c = in[x];
        out[0] = GetRValue(c);
        out[1] = GetGValue(c);
        out[2] = GetBValue(c);
      }
    }
  }
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = writePng(f, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data(),
                     palette.data(), static_cast<int>(palette.size()));
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
  }
  return true;
}

bool writeScreenshot(const std::filesystem::path& file, const RECT* crop) {
  std::optional<ScreenCapture> capture = captureScreen(crop);
  if (!capture || !writeCapturePng(*capture, file)) return false;
  device().emit("screenshot", Json{{"path", file.string()}});
  return true;
}

}  // namespace dev
