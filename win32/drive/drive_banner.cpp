// drive_banner.cpp - the alert banner as seen on the screen. The banner is
// a rectangle with a black edge filled white (style 0) or red (style 1,
// higher up) at the place the tool's own banner layout gives
// (alarm/banner_layout.h). Its text is told by drawing each candidate text
// the way a banner is drawn (the same layout: rectangle, font request,
// colours and text box) into a bitmap and taking the candidate whose pixels
// come closest to the screen's, when close enough; "?" otherwise. The
// screen is read with BitBlt from its device context.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "alarm/banner_layout.h"
#include "app/startup.h"
#include "drive/drive.h"

namespace {

const int CLOSE_ENOUGH_PER_MILLE = 2;  // of the rectangle's pixels that may differ
const int CLEAR_PART = 4;            // within a quarter of the way: clearly fill or ink

// The banner's layout on this screen, at the scale the tool takes for it.
BannerLayout layoutOf(int style) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  return bannerLayout(style, w, h, w < SCALE_WIDTH_THRESHOLD ? 1 : 2);
}

DWORD dib(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A 32-bit top-down bitmap selected into a memory DC.
struct Bitmap {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  DWORD* bits = nullptr;
  int width = 0, height = 0;
  Bitmap(int w, int h) : width(w), height(h) {
    BITMAPINFO info = topDownBitmapInfo(w, h);
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
    previous = SelectObject(dc, bitmap);
  }
  ~Bitmap() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  DWORD at(int x, int y) const { return bits[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

std::vector<DWORD> region(const Bitmap& b, const RECT& r) {
  std::vector<DWORD> out;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) out.push_back(b.at(x, y));
  return out;
}

// Draws a banner with that text into a screen-sized bitmap, as the tool does.
std::vector<DWORD> drawCandidate(int style, const std::wstring& text) {
  BannerLayout layout = layoutOf(style);
  Bitmap b(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HBRUSH brush = CreateSolidBrush(layout.fill);
  HGDIOBJ oldBrush = SelectObject(b.dc, brush);
  const RECT& r = layout.rect;
  Rectangle(b.dc, r.left, r.top, r.right, r.bottom);
  SelectObject(b.dc, oldBrush);
  DeleteObject(brush);
  HFONT font = CreateFontIndirectW(&layout.font);
  HGDIOBJ oldFont = SelectObject(b.dc, font);
  SetTextColor(b.dc, layout.text);
  SetBkMode(b.dc, TRANSPARENT);
  RECT box = layout.textBox;
  DrawTextW(b.dc, text.c_str(), static_cast<int>(text.size()), &box, 0);
  SelectObject(b.dc, oldFont);
  DeleteObject(font);
  return region(b, r);
}

}  // namespace

RECT bannerRect(int style) { return layoutOf(style).rect; }

BannerSeen captureBanner(int style) {
  RECT r = bannerRect(style);
  int w = r.right - r.left, h = r.bottom - r.top;
  Bitmap b(w, h);
  HDC screen = GetDC(nullptr);
  BitBlt(b.dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  BannerSeen seen;
  DWORD edge = 0, fill = dib(layoutOf(style).fill);
  seen.present = b.at(0, 0) == edge && b.at(w - 1, h - 1) == edge && b.at(0, h / 2) == edge && b.at(2, 2) == fill &&
                 b.at(2, h / 2) == fill && b.at(w - 3, h - 3) == fill;
  if (seen.present) seen.pixels = region(b, RECT{0, 0, w, h});
  return seen;
}

// Each pixel as clear fill (0), clear ink (1) or an edge shade between
// (2). The glyphs' soft edges are shaded differently on the screen than in
// a bitmap (the screen's are darker); their shape is the same, so only a
// clear ink pixel against a clear fill pixel counts as a difference.
std::vector<char> inkOf(int style, const std::vector<DWORD>& pixels) {
  BannerLayout layout = layoutOf(style);
  DWORD fill = dib(layout.fill), ink = dib(layout.text);
  auto distance = [](DWORD a, DWORD b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d += abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
  };
  int span = distance(fill, ink);
  std::vector<char> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    int toFill = distance(pixels[i], fill), toInk = distance(pixels[i], ink);
    out[i] = toFill * CLEAR_PART < span ? 0 : toInk * CLEAR_PART < span ? 1 : 2;
  }
  return out;
}

std::wstring tellBannerText(int style, const BannerSeen& seen) {
  std::vector<char> seenInk = inkOf(style, seen.pixels);
  size_t bestDiff = SIZE_MAX;
  std::wstring best = L"?";
  for (const std::wstring& text : D.bannerTexts) {
    std::vector<char> drawn = inkOf(style, drawCandidate(style, text));
    if (drawn.size() != seenInk.size()) continue;
    size_t diff = 0;
    for (size_t i = 0; i < drawn.size(); ++i) diff += drawn[i] != 2 && seenInk[i] != 2 && drawn[i] != seenInk[i];
    if (diff < bestDiff) bestDiff = diff, best = text;
  }
  if (bestDiff == SIZE_MAX || bestDiff * 1000 > seen.pixels.size() * CLOSE_ENOUGH_PER_MILLE) return L"?";
  return best;
}

bool saveScreen(const std::wstring& path) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  Bitmap b(w, h);
  HDC screen = GetDC(nullptr);
  BitBlt(b.dc, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  int row = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + row * h;
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  std::vector<unsigned char> line(static_cast<size_t>(row), 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      DWORD c = b.at(x, y);
      line[x * 3] = c & 0xFF;
      line[x * 3 + 1] = (c >> 8) & 0xFF;
      line[x * 3 + 2] = (c >> 16) & 0xFF;
    }
    fwrite(line.data(), 1, line.size(), f);
  }
  fclose(f);
  return true;
}
