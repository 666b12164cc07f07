// screen.h - the device's screen for the device's own code (controls, the
// stand-in host, the menu bar, the runner): the framebuffer, painting
// without a device context, window client areas on the screen, leak
// counters and PNG screenshots. Text painting is in text.h.
//
// There is one framebuffer per device, config.screenWidth x
// config.screenHeight, holding colour values in the platform's packed form
// (red in the lowest byte), reduced to the screen's depth (config
// screenDepth): at 16 bits, the default, a colour keeps five bits of red and
// blue and six of green, so 0x0082FF is stored and read back as 0x0080F8
// and white as 0xF8FCF8. It starts white. There is no compositor: whoever
// paints, paints straight into it.
#ifndef VTALARM_DEVICE_GDI_SCREEN_H
#define VTALARM_DEVICE_GDI_SCREEN_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace dev {

int screenWidth();
int screenHeight();
RECT screenRect();  // (0, 0, width, height)

// A colour as this screen stores it and GetPixel gives it back: reduced to
// 5-6-5 bits on a 16-bit screen, unchanged (but for the top byte) at 24.
COLORREF screenColour(COLORREF colour);
// One pixel of the screen as stored; CLR_INVALID off the screen.
COLORREF screenPixel(int x, int y);
// Every pixel of the screen as stored, row-major, into `into` (resized to
// width * height): one copy for a reader that looks at the whole screen.
void copyScreenPixels(std::vector<COLORREF>& into);
// Sets one pixel (stored reduced); a point off the screen is ignored.
void setScreenPixel(int x, int y, COLORREF colour);
// setScreenPixel for a painter that sets many single pixels in a row: the
// frame buffer found once. Valid while the painter runs (nothing else
// touches the screen meanwhile).
struct PixelWriter {
  COLORREF* pixels = nullptr;
  int width = 0;
  int height = 0;
  COLORREF storedBits = 0;
  void set(int x, int y, COLORREF colour) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colour & storedBits;
  }
};
PixelWriter pixelWriter();
// Fills [left, right) x [top, bottom), clipped to the screen.
void fillScreenRect(const RECT& rect, COLORREF colour);
// Fills rect clipped to clip and to the screen (and, while a window
// paints between BeginPaint and EndPaint, leaving out what covers it).
void fillScreenRect(const RECT& clip, const RECT& rect, COLORREF colour);
// Sets every pixel of the screen.
void clearScreen(COLORREF colour);

// A window's client area in screen coordinates, not clipped. Windows have
// no frame on this device, so the client area is the whole window rect: a
// top-level window's rect is already on the screen, a child's is offset by
// its parent's client origin. An unknown window gives an empty rect.
RECT clientScreenRect(HWND window);
// The part of a window's client area that painting through its device
// context reaches: the client area within every ancestor's client area and
// the screen. Empty when the window or an ancestor is hidden or unknown.
RECT visibleClientRect(HWND window);

// The colour of a solid brush (stock or created). False for the null
// brush and for an unknown handle.
bool brushColour(HBRUSH brush, COLORREF* colour);
// Default handling of WM_ERASEBKGND: fills the window's client area through
// dc with the window's background brush. Returns 1 when it erased, 0 when
// the window has no (solid) background brush.
LRESULT eraseBackground(HWND window, HDC dc);

// Device contexts handed out and not released yet.
size_t openDCs();
// Brushes, pens and fonts created and not deleted yet (stock objects are
// not counted).
size_t liveGdiObjects();

// GetPixel calls made on this device so far, whatever their result; tests
// and benchmarks count screen reads with it.
uint64_t getPixelCalls();
// Calls observer(dc, x, y) with the arguments of every GetPixel call before
// it is carried out; an empty function removes it.
void setGetPixelObserver(std::function<void(HDC, int, int)> observer);

// Writes the screen, or the part of it inside crop, as a PNG (of palette
// indices when it holds at most 256 colours, else of 8-bit RGB) and emits
// the event `screenshot` {"path": file as given}. False when the crop
// holds no pixel of the screen or the file cannot be written (no event).
bool writeScreenshot(const std::filesystem::path& file, const RECT* crop = nullptr);

// The screen, or the part of it inside crop, as it is now (none when the
// crop holds no pixel of it), and such a capture written as writeScreenshot
// writes it, without an event and without the device: any thread may. A
// capture is the pixels alone, copied row after row, so that taking one
// costs the drive no more than the copy; the thread that writes it makes
// the PNG's image from them: with at most 256 colours palette indices, each
// less the one above it (a row like the row above is all zeros), else 8-bit
// RGB, each byte less the one of the pixel to its left; then deflates it.
struct ScreenCapture {
  size_t width = 0, height = 0;
  std::vector<COLORREF> pixels;  // width * height, the first row first
};
// The screen (or crop of it) now; its pixels go into reuse's room.
std::optional<ScreenCapture> captureScreen(const RECT* crop = nullptr, ScreenCapture reuse = {});
// False when the capture holds no whole picture (no pixel, or pixels cut
// short) or the file cannot be written; no file is left then.
bool writeCapturePng(const ScreenCapture& capture, const std::filesystem::path& file);

}  // namespace dev

#endif
