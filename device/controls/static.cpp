// static.cpp - the "STATIC" system class: a text label painted black on
// white, aligned by SS_LEFT / SS_CENTER / SS_RIGHT and wrapped to the
// control's width, and the `label` event for the labels of native programs
// (at creation and whenever the text changes).
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "controls/control_util.h"
#include "controls/controls.h"
#include "gdi/screen.h"
#include "gdi/text.h"

namespace dev {

namespace {

constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF BLACK = 0x000000;
constexpr DWORD ALIGN_MASK = 0x3;

struct LabelNames {
  std::map<int, std::string> names;
};

LabelNames& labelNames() { return device().state<LabelNames>(); }

bool isStatic(HWND h) {
  Window* w = device().window(h);
  return w && sameName(w->className, STATIC_CLASS) && w->classProc == staticProc;
}

void emitLabel(HWND h) {
  Window* w = device().window(h);
  if (!w || !ownedByNativeProgram(h)) return;
  auto& names = labelNames().names;
  auto it = names.find(w->id);
  // Built field by field: a braced list makes and takes apart a pair for each.
  Json fields = Json::object();
  if (it != names.end()) fields["control"] = it->second;
  else fields["control"] = w->id;
  fields["text"] = utf8(w->title);
  device().emit("label", std::move(fields));
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Lines of the text for a width, as parts of it: line breaks are kept, and
// a line that does not fit breaks before the character that overflows
// (never inside a surrogate pair; at least one character stays on each
// line).
//
// A line's width is kept as it grows: widths add up character by
// character, except where a lone high surrogate at the line's end would
// pair with the next unit, which is measured whole.
std::vector<std::u16string_view> wrapLines(std::u16string_view text, int width, int height) {
  std::vector<std::u16string_view> lines;
  size_t lineStart = 0;
  int64_t lineWidth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(text.substr(lineStart, i - lineStart));
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lineStart = i + 1;
      lineWidth = 0;
      continue;
    }
    size_t unitStart = i;
    if (isHighSurrogate(c) && i + 1 < text.size()) ++i;
    std::u16string_view unit = text.substr(unitStart, i + 1 - unitStart);
    bool lineHasText = unitStart > lineStart;
    int64_t unitWidth = textWidth(unit, height);
    int64_t joined = lineHasText && isHighSurrogate(text[unitStart - 1])
                         ? textWidth(text.substr(lineStart, i + 1 - lineStart), height)
                         : lineWidth + unitWidth;
    if (lineHasText && std::min<int64_t>(joined, INT32_MAX) > width) {
      lines.push_back(text.substr(lineStart, unitStart - lineStart));
      lineStart = unitStart;
      joined = unitWidth;
    }
    lineWidth = joined;
  }
  lines.push_back(text.substr(lineStart));
  return lines;
}

void paintStatic(HWND h) {
  PAINTSTRUCT ps;
  if (!BeginPaint(h, &ps)) return;
  Window* w = device().window(h);
  RECT clip = visibleClientRect(h);
  RECT box = clientScreenRect(h);
  fillScreenRect(clip, box, WHITE);
  UINT align = DT_LEFT;
  if ((w->style & ALIGN_MASK) == SS_CENTER) align = DT_CENTER;
  if ((w->style & ALIGN_MASK) == SS_RIGHT) align = DT_RIGHT;
  int height = defaultTextHeight();
  LONG y = box.top;
  for (std::u16string_view line : wrapLines(w->title, box.right - box.left, height)) {
    if (y >= box.bottom) break;
    drawScreenText(clip, RECT{box.left, y, box.right, y + height}, line, height, BLACK, align | DT_TOP | DT_SINGLELINE);
    y += height;
  }
  EndPaint(h, &ps);
}

}  // namespace

void setLabelNames(const std::map<int, std::string>& names) { labelNames().names = names; }

std::u16string staticText(HWND label) {
  Window* w = device().window(label);
  return w && isStatic(label) ? w->title : std::u16string();
}

LRESULT CALLBACK staticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      emitLabel(h);
      return 0;
    case WM_SETTEXT: {
      Window* w = device().window(h);
      std::u16string before = w ? w->title : std::u16string();
      LRESULT r = DefWindowProcW(h, message, wParam, lParam);
      w = device().window(h);
      if (w && w->title != before) emitLabel(h);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintStatic(h);
      return 0;
    default:
      return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace dev
