// png.cpp - screenshots: the framebuffer, or a part of it, written as a
// PNG. Long replays take a thousand screenshots, so they are written for
// speed: a capture is a copy of the pixels, and the writer makes of it a
// screen of at most 256 colours (the usual case) as one palette byte a
// pixel filtered against the row above (most rows of a screen repeat the
// one above, and then filter to a run of zeros), else 8-bit RGB filtered
// against the left neighbour; either way deflated as literals and runs
// (deflate_runs.h), in the few chunks a PNG needs.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/device.h"
#include "gdi/deflate_runs.h"
#include "gdi/gdi_state.h"
#include "gdi/screen.h"

namespace dev {

namespace {

constexpr size_t PALETTE_COLOURS = 256;
constexpr int PALETTE_SLOT_BITS = 9;
constexpr size_t PALETTE_SLOTS = size_t{1} << PALETTE_SLOT_BITS;  // twice the colours: a short probe

constexpr uint8_t FILTER_SUB = 1, FILTER_UP = 2;
constexpr uint8_t COLOUR_RGB = 2, COLOUR_PALETTE = 3;
constexpr uint32_t MAX_IDAT_BYTES = uint32_t{1} << 20;

// The pixels of a screen region: its first row at `first`, each row
// `stride` pixels after the one before.
struct Region {
  const COLORREF* first;
  size_t stride, width, height;
  const COLORREF* row(size_t y) const { return first + y * stride; }
};

// The filtered rows of a palette image (each row its filter byte, then the
// indices less the row above's) and the palette in the order the colours
// were met; false when the pixels hold more than 256 colours. A pixel the
// same as the one above it filters to 0 without its colour looked up: most
// of a screen is such pixels, and its rows are often whole such rows.
bool paletteRows(const Region& r, std::vector<uint8_t>& out, std::vector<COLORREF>& colours) {
  size_t width = r.width;
  colours.clear();
  // The colours met so far by a hash of their value (a slot holds an index
  // + 1, 0 when free).
  uint16_t slots[PALETTE_SLOTS] = {};
  auto indexOf = [&](COLORREF c) -> std::optional<uint8_t> {
    uint32_t h = static_cast<uint32_t>(c * 2654435761u) >> (32 - PALETTE_SLOT_BITS);
    for (;; h = (h + 1) & (PALETTE_SLOTS - 1)) {
      if (slots[h] == 0) break;
      if (colours[slots[h] - 1] == c) return static_cast<uint8_t>(slots[h] - 1);
    }
    if (colours.size() == PALETTE_COLOURS) return std::nullopt;
    colours.push_back(c);
    slots[h] = static_cast<uint16_t>(colours.size());
    return static_cast<uint8_t>(colours.size() - 1);
  };
  COLORREF last = 0;
  uint8_t lastIndex = 0;
  bool any = false;
  // The indices of the row above, then of this one (0 above the first).
  std::vector<uint8_t> indices(width, 0);
  // Gives pixel x of a row colour c: its index less the one above; false
  // past 256 colours.
  auto set = [&](uint8_t* row, size_t x, COLORREF c) {
    if (!any || c != last) {
      std::optional<uint8_t> index = indexOf(c);
      if (!index) return false;
      last = c;
      lastIndex = *index;
      any = true;
    }
    row[1 + x] = static_cast<uint8_t>(lastIndex - indices[x]);
    indices[x] = lastIndex;
    return true;
  };
  out.resize((width + 1) * r.height);
  for (size_t y = 0; y < r.height; ++y) {
    const COLORREF* in = r.row(y);
    uint8_t* row = out.data() + y * (width + 1);
    row[0] = FILTER_UP;
    std::memset(row + 1, 0, width);
    if (y == 0) {
      for (size_t x = 0; x < width; ++x)
        if (!set(row, x, in[x])) return false;
      continue;
    }
    const COLORREF* up = r.row(y - 1);
    if (std::memcmp(in, up, width * sizeof(COLORREF)) == 0) continue;
    size_t x = 0;
#ifdef __SSE2__
    for (; x + 4 <= width; x += 4) {
      __m128i here, above;
      std::memcpy(&here, in + x, sizeof here);
      std::memcpy(&above, up + x, sizeof above);
      int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, above)));
      if (same == 0xF) continue;
      for (size_t i = 0; i < 4; ++i)
        if (!(same & (1 << i)) && !set(row, x + i, in[x + i])) return false;
    }
#endif
    for (; x < width; ++x)
      if (in[x] != up[x] && !set(row, x, in[x])) return false;
  }
  return true;
}

// The filtered rows of an RGB image: each row its filter byte, then each
// byte less the same colour's byte of the pixel to its left.
void rgbRows(const Region& r, std::vector<uint8_t>& out) {
  size_t rowBytes = r.width * 3 + 1;
  out.resize(rowBytes * r.height);
  for (size_t y = 0; y < r.height; ++y) {
    uint8_t* row = out.data() + y * rowBytes;
    row[0] = FILTER_SUB;
    const COLORREF* in = r.row(y);
    uint8_t left[3] = {0, 0, 0};
    for (size_t x = 0; x < r.width; ++x) {
      COLORREF c = in[x];
      uint8_t rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      for (int i = 0; i < 3; ++i) {
        row[1 + 3 * x + i] = static_cast<uint8_t>(rgb[i] - left[i]);
        left[i] = rgb[i];
      }
    }
  }
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, uint32_t size) {
  putBigEndian(out, size);
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4));
  putBigEndian(out, static_cast<uint32_t>(crc));
}

// The filtered rows of a picture and its palette (empty for RGB).
struct PngImage {
  size_t width = 0, height = 0;
  std::vector<uint8_t> rows;
  std::vector<COLORREF> palette;
};

PngImage pngImage(const Region& region) {
  PngImage image{region.width, region.height, {}, {}};
  if (!paletteRows(region, image.rows, image.palette)) {
    image.palette.clear();
    rgbRows(region, image.rows);
  }
  return image;
}

// The whole PNG file of a picture.
std::vector<uint8_t> pngBytes(const PngImage& image) {
  std::vector<uint8_t> stream;
  deflateRuns(image.rows.data(), image.rows.size(), stream);
  bool indexed = !image.palette.empty();

  static constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> png(SIGNATURE, SIGNATURE + sizeof SIGNATURE);
  png.reserve(stream.size() + 3 * image.palette.size() + 128);
  std::vector<uint8_t> header;
  putBigEndian(header, static_cast<uint32_t>(image.width));
  putBigEndian(header, static_cast<uint32_t>(image.height));
  uint8_t rest[] = {8, indexed ? COLOUR_PALETTE : COLOUR_RGB, 0, 0, 0};  // depth, type, deflate, filters, no interlace
  header.insert(header.end(), rest, rest + sizeof rest);
  putChunk(png, "IHDR", header.data(), static_cast<uint32_t>(header.size()));
  if (indexed) {
    std::vector<uint8_t> palette;
    for (COLORREF c : image.palette) palette.insert(palette.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    putChunk(png, "PLTE", palette.data(), static_cast<uint32_t>(palette.size()));
  }
  for (size_t at = 0; at < stream.size(); at += MAX_IDAT_BYTES) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(MAX_IDAT_BYTES, stream.size() - at));
    putChunk(png, "IDAT", stream.data() + at, n);
  }
  putChunk(png, "IEND", nullptr, 0);
  return png;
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
  size_t stride = static_cast<size_t>(s.width);
  c.pixels.resize(c.width * c.height);
  const COLORREF* from = s.pixels.data() + static_cast<size_t>(top) * stride + static_cast<size_t>(left);
  for (size_t y = 0; y < c.height; ++y)
    std::memcpy(c.pixels.data() + y * c.width, from + y * stride, c.width * sizeof(COLORREF));
  return c;
}

bool writeCapturePng(const ScreenCapture& capture, const std::filesystem::path& file) {
  // A PNG has at least a pixel, and its rows are whole.
  if (capture.width == 0 || capture.height == 0 || capture.pixels.size() != capture.width * capture.height)
    return false;
  std::vector<uint8_t> png = pngBytes(pngImage(Region{capture.pixels.data(), capture.width, capture.width, capture.height}));
  // The file's bytes are all at hand: one write, without a stream's buffer
  // (a thousand screenshots; a stream adds a status call and two buffers to
  // each).
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < png.size();) {
    ssize_t n = write(fd, png.data() + at, png.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok;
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
