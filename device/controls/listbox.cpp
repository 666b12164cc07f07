// listbox.cpp - the "LISTBOX" system class: single-selection rows of
// UTF-16 text, the LB_* requests, the LBN_* notifications, stylus taps and
// the Up/Down keys, painting, and the `list` event for the lists of native
// programs.
//
// LB_GETTEXT copies the row and its terminator into the caller's buffer.
// The request carries no buffer size, so on the platform a row longer than
// the caller's buffer overruns it; the device copies exactly the row's
// length plus one unit, like the platform, and the caller must size its
// buffer from LB_GETTEXTLEN (the tool uses 128-unit buffers for rows of at
// most 127 units). Under the sanitizers an overrun by a caller is reported
// instead of passing silently.
#include <algorithm>
#include <cstring>

#include "controls/control_util.h"
#include "controls/controls.h"
#include "gdi/screen.h"
#include "gdi/text.h"
#include "user/window_manager.h"

namespace dev {

namespace {

constexpr int ROW_HEIGHT = 16;          // at scale 1
constexpr int SCROLL_BAR_WIDTH = 11;    // at scale 1
constexpr int TEXT_PADDING = 2;         // at scale 1, left of a row's text
constexpr int MIN_THUMB = 6;            // at scale 1
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF BLACK = 0x000000;
constexpr COLORREF NAVY = 0x800000;     // red 0, green 0, blue 128
constexpr COLORREF TRACK = 0xE0E0E0;
constexpr COLORREF THUMB = 0x808080;

struct ListState {
  std::vector<std::u16string> rows;
  int selection = -1;
  int top = 0;
  bool flushPending = false;
};

// Marks a window whose controlState is a ListState: a window of the
// LISTBOX class, so named when WM_CREATE made its rows (a window's class
// never changes).
const char LIST_KIND = 0;

// Every row read back comes through here: three compares, no name.
ListState* listOf(Window* w) {
  if (!w || w->classProc != listBoxProc || !w->controlState || w->controlKind != &LIST_KIND) return nullptr;
  return static_cast<ListState*>(w->controlState.get());
}

ListState* listOf(HWND h) { return listOf(device().window(h)); }

bool hasBorder(HWND h) {
  Window* w = device().window(h);
  return w && (w->style & WS_BORDER);
}

// The rows area inside the border, in client coordinates.
RECT innerBox(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  if (hasBorder(h)) c = RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Whole rows that fit (partial rows are drawn, LBS_NOINTEGRALHEIGHT).
int rowsThatFit(HWND h) {
  RECT inner = innerBox(h);
  return std::max(1, static_cast<int>((inner.bottom - inner.top) / listRowHeight()));
}

int maxTop(HWND h, const ListState& s) {
  return std::max(0, static_cast<int>(s.rows.size()) - rowsThatFit(h));
}

bool showsScrollBar(HWND h, const ListState& s) {
  Window* w = device().window(h);
  return w && (w->style & WS_VSCROLL) && static_cast<int>(s.rows.size()) > rowsThatFit(h);
}

void repaint(HWND h) {
  Window* w = device().window(h);
  if (w && w->visible) InvalidateRect(h, nullptr, TRUE);
}

void setTop(HWND h, ListState& s, int top) {
  int clamped = std::clamp(top, 0, maxTop(h, s));
  if (clamped != s.top) {
    s.top = clamped;
    repaint(h);
  }
}

void scrollIntoView(HWND h, ListState& s, int row) {
  if (row < 0) return;
  int fit = rowsThatFit(h);
  if (row < s.top) setTop(h, s, row);
  else if (row >= s.top + fit) setTop(h, s, row - fit + 1);
}

// The rows of a native program's list are an event, once per run of
// changes at one device time.
void rowsChanged(HWND h, ListState& s) {
  repaint(h);
  if (s.flushPending || !ownedByNativeProgram(h)) return;
  s.flushPending = true;
  Device& d = device();
  d.schedule(d.now(), 0, "list rows", [h] {
    ListState* st = listOf(h);
    if (!st) return;
    st->flushPending = false;
    Json rows = Json::array();
    for (const std::u16string& r : st->rows) rows.push_back(utf8(r));
    device().emit("list", {{"rows", rows}});
  });
}

bool notifies(HWND h) {
  Window* w = device().window(h);
  return w && (w->style & LBS_NOTIFY);
}

// The user moved the selection (tap or key): selection, scrolling and
// LBN_SELCHANGE when it changed.
void userSelect(HWND h, ListState& s, int row) {
  if (row < 0 || row >= static_cast<int>(s.rows.size())) return;
  scrollIntoView(h, s, row);
  if (row == s.selection) return;
  s.selection = row;
  repaint(h);
  if (notifies(h)) notifyParent(h, LBN_SELCHANGE);
}

// The row under a point of the client area, or -1.
int rowAt(HWND h, const ListState& s, int x, int y) {
  RECT inner = innerBox(h);
  if (showsScrollBar(h, s)) inner.right -= SCROLL_BAR_WIDTH * controlScale();
  if (x < inner.left || x >= inner.right || y < inner.top || y >= inner.bottom) return -1;
  int row = s.top + static_cast<int>((y - inner.top) / listRowHeight());
  return row < static_cast<int>(s.rows.size()) ? row : -1;
}

int compareRows(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = foldCase(a[i]), y = foldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

LRESULT insertRow(HWND h, ListState& s, int index, const WCHAR* text) {
  if (!text) return LB_ERR;
  if (device().shouldFail("LB_ADDSTRING")) return LB_ERRSPACE;
  int count = static_cast<int>(s.rows.size());
  if (index < 0) index = count;
  if (index > count) return LB_ERR;
  s.rows.insert(s.rows.begin() + index, toU16(text));
  if (s.selection >= index) ++s.selection;
  rowsChanged(h, s);
  return index;
}

void paintList(HWND h, ListState& s) {
  PAINTSTRUCT ps;
  if (!BeginPaint(h, &ps)) return;
  RECT clip = visibleClientRect(h);
  RECT box = clientScreenRect(h);
  int scale = controlScale();
  fillScreenRect(clip, box, WHITE);
  if (hasBorder(h)) frameScreenRect(clip, box, BLACK);
  RECT innerClient = innerBox(h);
  RECT inner{box.left + innerClient.left, box.top + innerClient.top, box.left + innerClient.right,
             box.top + innerClient.bottom};
  int count = static_cast<int>(s.rows.size());
  if (showsScrollBar(h, s)) {
    RECT strip{inner.right - SCROLL_BAR_WIDTH * scale, inner.top, inner.right, inner.bottom};
    inner.right = strip.left;
    fillScreenRect(clip, strip, TRACK);
    fillScreenRect(clip, RECT{strip.left, strip.top, strip.left + 1, strip.bottom}, THUMB);
    int64_t track = strip.bottom - strip.top;
    int64_t thumbHeight = std::max<int64_t>(MIN_THUMB * scale, track * rowsThatFit(h) / count);
    int64_t thumbTop = strip.top + (track - thumbHeight) * s.top / std::max(1, maxTop(h, s));
    fillScreenRect(clip, RECT{strip.left + 2, static_cast<LONG>(thumbTop), strip.right - 1,
                              static_cast<LONG>(thumbTop + thumbHeight)},
                   THUMB);
  }
  RECT rowsClip = intersectRect(clip, inner);
  int rowHeight = listRowHeight();
  for (int i = s.top; i < count; ++i) {
    LONG y = inner.top + (i - s.top) * rowHeight;
    if (y >= inner.bottom) break;
    RECT row{inner.left, y, inner.right, y + rowHeight};
    bool selected = i == s.selection;
    if (selected) fillScreenRect(rowsClip, row, NAVY);
    RECT text{row.left + TEXT_PADDING * scale, row.top, row.right, row.bottom};
    drawScreenText(rowsClip, text, s.rows[static_cast<size_t>(i)], defaultTextHeight(), selected ? WHITE : BLACK,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(h, &ps);
}

}  // namespace

int listRowHeight() { return ROW_HEIGHT * controlScale(); }

std::vector<std::u16string> listRows(HWND list) {
  ListState* s = listOf(list);
  return s ? s->rows : std::vector<std::u16string>{};
}

int listSelection(HWND list) {
  ListState* s = listOf(list);
  return s ? s->selection : -1;
}

bool tapListRow(HWND list, int row, bool doubleTap) {
  const char* input = doubleTap ? "doubleTap" : "select";
  ListState* s = listOf(list);
  if (!s) return ignoreInput(input, "there is no list", {{"row", row}});
  std::string refusal = inputRefusal(list);
  if (!refusal.empty()) return ignoreInput(input, refusal, {{"row", row}});
  if (row < 0 || row >= static_cast<int>(s->rows.size())) return ignoreInput(input, "the list has no such row", {{"row", row}});
  // The user scrolls the row into view first; scrolling sends nothing.
  scrollIntoView(list, *s, row);
  RECT inner = innerBox(list);
  int x = inner.left + TEXT_PADDING * controlScale();
  int y = inner.top + (row - s->top) * listRowHeight() + listRowHeight() / 2;
  LPARAM at = MAKELPARAM(x, y);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  if (doubleTap) {
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
  }
  return true;
}

namespace {

// Copies n units, n from `step` on: `step` units a move, the last move
// ending at the n-th unit (it may cover units already copied, with the
// same values), so nothing is written past them.
template <size_t STEP>
void copyUnits(WCHAR* out, const char16_t* from, size_t n) {
  size_t at = 0;
  for (; at + STEP <= n; at += STEP) std::memcpy(out + at, from + at, STEP * sizeof(char16_t));
  if (at < n) std::memcpy(out + n - STEP, from + n - STEP, STEP * sizeof(char16_t));
}

// A row and its terminator into the caller's buffer: the row's own
// terminator comes along, in a few wide moves and no call.
LRESULT copyRow(const std::u16string& row, WCHAR* out) {
  const char16_t* from = row.c_str();
  size_t n = row.size() + 1;
  if (n >= 16) copyUnits<16>(out, from, n);
  else if (n >= 4) copyUnits<4>(out, from, n);
  else
    for (size_t i = 0; i < n; ++i) out[i] = from[i];
  return static_cast<LRESULT>(row.size());
}

// Every request but the two of the row read-back.
[[gnu::noinline]] LRESULT listBoxRequest(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// The tool reads every row back once a second: LB_GETTEXTLEN and
// LB_GETTEXT are answered before anything else, with one look-up.
LRESULT CALLBACK listBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LB_GETTEXT || message == LB_GETTEXTLEN) {
    if (ListState* s = listOf(device().window(h))) {
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (index < 0 || index >= static_cast<int>(s->rows.size())) return LB_ERR;
      const std::u16string& row = s->rows[static_cast<size_t>(index)];
      if (message == LB_GETTEXTLEN) return static_cast<LRESULT>(row.size());
      WCHAR* out = reinterpret_cast<WCHAR*>(lParam);
      return out ? copyRow(row, out) : LB_ERR;
    }
  }
  return listBoxRequest(h, message, wParam, lParam);
}

namespace {

LRESULT listBoxRequest(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = device().window(h);
  if (!w) return 0;
  if (message == WM_CREATE) {
    w->controlState = std::make_shared<ListState>();
    w->controlKind = sameName(w->className, LISTBOX_CLASS) ? &LIST_KIND : nullptr;
    return 0;
  }
  ListState* sp = listOf(w);
  if (!sp) return DefWindowProcW(h, message, wParam, lParam);
  ListState& s = *sp;
  int count = static_cast<int>(s.rows.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case LB_ADDSTRING: {
      const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
      int at = count;
      if ((w->style & LBS_SORT) && text) {
        std::u16string t = toU16(text);
        at = 0;
        while (at < count && compareRows(s.rows[static_cast<size_t>(at)], t) <= 0) ++at;
      }
      return insertRow(h, s, at, text);
    }
    case LB_INSERTSTRING:
      return insertRow(h, s, index, reinterpret_cast<const WCHAR*>(lParam));
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return LB_ERR;
      s.rows.erase(s.rows.begin() + index);
      if (s.selection == index) s.selection = -1;
      else if (s.selection > index) --s.selection;
      s.top = std::min(s.top, maxTop(h, s));
      rowsChanged(h, s);
      return static_cast<LRESULT>(s.rows.size());
    case LB_RESETCONTENT:
      s.rows.clear();
      s.selection = -1;
      s.top = 0;
      rowsChanged(h, s);
      return 0;
    case LB_GETCOUNT:
      return count;
    case LB_GETCURSEL:
      return s.selection;
    case LB_SETCURSEL:
      // -1 removes the selection and still answers LB_ERR, as the platform
      // does; an index past the rows changes nothing.
      if (index < -1 || index >= count) return LB_ERR;
      if (s.selection != index) {
        s.selection = index;
        repaint(h);
      }
      scrollIntoView(h, s, index);
      return index < 0 ? LB_ERR : index;
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX:
      if (index < 0 || (index >= count && count > 0) || (count == 0 && index > 0)) return LB_ERR;
      setTop(h, s, index);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      int row = rowAt(h, s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      userSelect(h, s, row);
      if (message == WM_LBUTTONDBLCLK && row >= 0 && notifies(h)) notifyParent(h, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
      return 0;
    case WM_KEYDOWN:
      if (count == 0) return 0;
      if (wParam == VK_DOWN) userSelect(h, s, s.selection < 0 ? s.top : std::min(s.selection + 1, count - 1));
      else if (wParam == VK_UP) userSelect(h, s, s.selection < 0 ? s.top : std::max(s.selection - 1, 0));
      return 0;
    case WM_SETFOCUS:
      notifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      notifyParent(h, LBN_KILLFOCUS);
      return 0;
    case WM_SIZE:
      s.top = std::min(s.top, maxTop(h, s));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole control
    case WM_PAINT:
      paintList(h, s);
      return 0;
    default:
      return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

}  // namespace dev
