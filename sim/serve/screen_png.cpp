// screen_png.cpp - encodes a copy of the framebuffer with libpng into a string.
#include "serve/screen_png.h"

#include <png.h>

#include <vector>

namespace sim {

namespace {

// libpng delivers the encoded bytes in pieces; each is added to the string that pixelsPng
// registers as the io pointer, so that string must outlive the write calls.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// A string needs no flushing, but with a null callback libpng would use its own, which takes the
// io pointer for a FILE.
void noFlush(png_structp) {}

}  // namespace

std::string pixelsPng(const std::vector<COLORREF>& pixels, int w, int h) {
  std::string out;
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  // libpng reports an error by jumping back here. The row buffer is made before this point because
  // a jump would not run the destructor of one made after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const COLORREF* line = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      COLORREF c = line[x];
      // Red sits in the lowest byte, so the colour 0x00FF8040 is written as 40, 80, FF.
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace sim
