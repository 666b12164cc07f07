// modal.cpp - modal message boxes and the file-open dialog. Each runs a
// modal loop that keeps dispatching the caller's messages (so its timers
// keep firing) until the scripted user answers it. A box or dialog that no
// scripted answer fits is reported (`unanswered`) and then given the default
// answer: a box its first button, the dialog Cancel, after a second (unless
// a live user is there to answer it).
#include "user/modal.h"

#include <algorithm>
#include <memory>

#include "gdi/text.h"
#include "kernel/storage.h"
#include "user/window_manager.h"

namespace dev {

namespace {

struct AnswerBook {
  std::vector<Answer> answers;
  std::vector<bool> used;
};

// The common dialogs' last error.
struct CommDlgError {
  DWORD code = 0;
};

AnswerBook& book() { return device().state<AnswerBook>(); }

// What a box shows: its text and the buttons' names.
struct BoxFace {
  std::u16string text;
  std::u16string buttons;
};

// Paints a box: a caption bar with the title, the text, and the buttons'
// names along the bottom.
LRESULT CALLBACK boxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
  Window* win = device().window(h);
  auto face = win ? std::static_pointer_cast<BoxFace>(win->controlState) : nullptr;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  int s = device().config.screenWidth >= 480 ? 2 : 1;
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
  RECT bar{0, 0, r.right, 18 * s};
  FillRect(dc, &bar, navy);
  DeleteObject(navy);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT caption{4 * s, 2 * s, r.right - 4 * s, 18 * s};
  DrawTextW(dc, win ? win->title.c_str() : u"", -1, &caption, 0);
  SetTextColor(dc, RGB(0, 0, 0));
  if (face) {
    RECT body{6 * s, 22 * s, r.right - 6 * s, r.bottom - 20 * s};
    DrawTextW(dc, face->text.c_str(), -1, &body, 0);
    RECT buttons{6 * s, r.bottom - 18 * s, r.right - 6 * s, r.bottom - 2 * s};
    DrawTextW(dc, face->buttons.c_str(), -1, &buttons, DT_CENTER);
  }
  EndPaint(h, &ps);
  return 0;
}

std::u16string buttonNames(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return u"[OK]  [キャンセル]";
    case MB_YESNO: return u"[はい]  [いいえ]";
    case MB_YESNOCANCEL: return u"[はい]  [いいえ]  [キャンセル]";
    default: return u"[OK]";
  }
}

const char16_t* BOX_CLASS = u"Dialog";

// A top-level box window above everything, owned by `owner`'s top window:
// a message box in the middle third of the screen (the owner's menu bar
// stays uncovered), the file dialog over the whole screen with its own bar.
HWND openBoxWindow(HWND owner, bool fullScreen, const std::u16string& title, const std::u16string& text = u"",
                   const std::u16string& buttons = u"") {
  registerSystemClass(BOX_CLASS, boxProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Device& d = device();
  int w = d.config.screenWidth, h = d.config.screenHeight;
  RECT r = fullScreen ? RECT{0, 0, w, h} : RECT{w / 16, h / 3, w / 16 + w - w / 8, h / 3 + h / 3};
  HWND box = CreateWindowExW(0, BOX_CLASS, title.c_str(), 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             owner, nullptr, nullptr, nullptr);
  if (!box) return nullptr;
  if (Window* bw = d.window(box)) {
    bw->visible = true;
    d.layoutChanged();
    bw->controlState = std::make_shared<BoxFace>(BoxFace{text, buttons});
  }
  activateWindow(box);
  return box;
}

// The owner is enabled again only when the box disabled it: a box opened
// inside another box's loop leaves the outer box's owner disabled.
void closeBoxWindow(HWND box, HWND owner, bool enableOwner, HWND previousForeground) {
  Device& d = device();
  bool wasForeground = d.foreground == box;
  if (d.window(box)) {
    Window* bw = d.window(box);
    bw->destroyed = true;
    d.zOrder.erase(std::remove(d.zOrder.begin(), d.zOrder.end(), box), d.zOrder.end());
    d.layoutChanged();
    if (d.foreground == box) d.foreground = nullptr;
  }
  if (owner && enableOwner) EnableWindow(owner, TRUE);
  if (wasForeground) {
    HWND back = d.window(previousForeground) ? previousForeground : topLevelOf(owner);
    if (d.window(back)) activateWindow(back);
  }
}

// Runs the modal loop of the calling process until *done is set.
void modalLoop(const std::shared_ptr<int>& done) {
  Process& p = device().currentProcess();
  ++p.modalDepth;
  struct Leave {
    Process& p;
    ~Leave() { --p.modalDepth; }
  } leave{p};
  MSG m;
  while (!*done && waitMessage(p, m, [&] { return *done != 0; })) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A box or dialog waiting for the live user.
struct LiveEntry {
  LiveBox face;
  std::vector<std::string> answers;  // the buttons, in order
  std::shared_ptr<int> done;
  std::u16string pick;
};

struct LiveModule {
  bool on = false;
  std::vector<std::shared_ptr<LiveEntry>> open;  // innermost last
};

LiveModule& live() { return device().state<LiveModule>(); }

int resultOf(const std::string& answer) {
  if (answer == "yes") return IDYES;
  if (answer == "no") return IDNO;
  if (answer == "cancel") return IDCANCEL;
  return IDOK;
}

// Where the buttons' names lie on the screen, as boxProc draws them: one
// centred line, each name a tap target reaching halfway into the gaps.
std::vector<LiveButton> buttonPlaces(HWND box, const std::vector<std::string>& answers, const std::u16string& line) {
  std::vector<LiveButton> out;
  RECT r = screenRectOf(box);
  int s = device().config.screenWidth >= 480 ? 2 : 1;
  int height = defaultTextHeight();
  RECT area{r.left + 6 * s, r.bottom - 18 * s, r.right - 6 * s, r.bottom - 2 * s};
  int x0 = area.left + (area.right - area.left - textWidth(line, height)) / 2;
  size_t start = 0;
  for (const std::string& answer : answers) {
    size_t open = line.find(u'[', start), close = line.find(u']', open);
    if (open == std::u16string::npos || close == std::u16string::npos) break;
    int gap = textWidth(u" ", height);
    RECT b{x0 + textWidth(line.substr(0, open), height) - gap, area.top,
           x0 + textWidth(line.substr(0, close + 1), height) + gap, area.bottom};
    out.push_back({answer, b});
    start = close + 1;
  }
  return out;
}

std::vector<std::string> buttonAnswers(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {"ok", "cancel"};
    case MB_YESNO: return {"yes", "no"};
    case MB_YESNOCANCEL: return {"yes", "no", "cancel"};
    default: return {"ok"};
  }
}

// Shows a box owned by `owner` (its owner window is disabled meanwhile) and
// runs the modal loop until it is answered: by the scripted user after
// `after` ms with `result`, or, given `waiting`, by the live user.
int runBox(HWND owner, bool fullScreen, const std::u16string& title, const std::u16string& text,
           const std::u16string& buttons, uint64_t after, int result,
           const std::shared_ptr<LiveEntry>& waiting = nullptr) {
  Device& d = device();
  HWND previous = d.foreground;
  HWND ownerTop = owner ? topLevelOf(owner) : nullptr;
  bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
  if (ownerTop) EnableWindow(ownerTop, FALSE);
  HWND box = openBoxWindow(ownerTop, fullScreen, title, text, buttons);
  auto done = std::make_shared<int>(0);
  if (waiting) {
    waiting->done = done;
    waiting->face.window = box;
    waiting->face.title = title;
    waiting->face.rect = box ? screenRectOf(box) : RECT{};
    if (box) waiting->face.buttons = buttonPlaces(box, waiting->answers, buttons);
    waiting->face.openedMs = d.now();
    live().open.push_back(waiting);
  } else {
    // First at its time, as the live user's answer is, so that a run with
    // the answer queued plays like the session it was taken from.
    d.scheduleFirst(d.now() + after, 0, "answer box", [done, result] { *done = result; });
  }
  struct Forget {
    std::shared_ptr<LiveEntry> entry;
    ~Forget() {
      if (!entry || !hasDevice()) return;
      auto& open = live().open;
      open.erase(std::remove(open.begin(), open.end(), entry), open.end());
    }
  } forget{waiting};
  try {
    modalLoop(done);
  } catch (...) {
    closeBoxWindow(box, ownerTop, ownerWasEnabled, previous);
    throw;
  }
  closeBoxWindow(box, ownerTop, ownerWasEnabled, previous);
  return waiting ? *done : result;
}

int resultFor(const std::string& answer, UINT type) {
  if (answer == "yes") return IDYES;
  if (answer == "no") return IDNO;
  if (answer == "cancel") return IDCANCEL;
  if (answer == "ok") return IDOK;
  // The first button of the box.
  return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
}

const char* answerName(int result) {
  switch (result) {
    case IDYES: return "yes";
    case IDNO: return "no";
    case IDCANCEL: return "cancel";
    default: return "ok";
  }
}

}  // namespace

void addAnswer(const Answer& answer) {
  book().answers.push_back(answer);
  book().used.push_back(false);
}

void setLiveUser(bool on) { live().on = on; }

std::optional<LiveBox> liveBox() {
  auto& open = live().open;
  if (open.empty()) return std::nullopt;
  return open.back()->face;
}

bool answerLiveBox(const std::string& answer, const std::u16string& pick) {
  auto& open = live().open;
  if (open.empty()) return false;
  LiveEntry& e = *open.back();
  if (std::find(e.answers.begin(), e.answers.end(), answer) == e.answers.end()) return false;
  if (*e.done) return false;  // answered already; the loop has not left yet
  e.pick = pick;
  *e.done = resultOf(answer);
  return true;
}

std::string liveBoxButtonAt(int x, int y) {
  auto& open = live().open;
  if (open.empty()) return "";
  for (const LiveButton& b : open.back()->face.buttons)
    if (x >= b.rect.left && x < b.rect.right && y >= b.rect.top && y < b.rect.bottom) return b.answer;
  return "";
}

size_t unusedAnswers() { return static_cast<size_t>(std::count(book().used.begin(), book().used.end(), false)); }

}  // namespace dev

using namespace dev;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  Device& d = device();
  if (d.shouldFail("MessageBoxW")) return 0;
  std::u16string body = toU16(text), title = toU16(caption);
  std::string answer;
  bool answered = false;
  uint64_t after = DEFAULT_ANSWER_MS;
  AnswerBook& b = book();
  for (size_t i = 0; i < b.answers.size(); ++i) {
    if (b.used[i] || !b.answers[i].dialog.empty()) continue;
    if (body.find(b.answers[i].match) == std::u16string::npos) continue;
    b.used[i] = true;
    answered = true;
    answer = b.answers[i].answer;
    after = b.answers[i].afterMs;
    break;
  }
  int result = resultFor(answer, type);
  if (live().on && !answered) {
    Device::EventId record =
        d.emit("box", {{"text", utf8(body)}, {"caption", utf8(title)}, {"answer", nullptr}, {"after", nullptr}});
    auto waiting = std::make_shared<LiveEntry>();
    waiting->face.kind = "box";
    waiting->face.text = body;
    waiting->answers = buttonAnswers(type);
    uint64_t opened = d.now();
    result = runBox(owner, false, title, body, buttonNames(type), 0, 0, waiting);
    d.amend(record, {{"answer", answerName(result)}, {"after", static_cast<double>(d.now() - opened) / 1000.0}});
    return result;
  }
  if (!answered)
    d.emit("unanswered", {{"kind", "box"}, {"text", utf8(body)}, {"caption", utf8(title)},
                          {"answer", answerName(result)}});
  d.emit("box", {{"text", utf8(body)}, {"caption", utf8(title)}, {"answer", answerName(result)},
                 {"after", static_cast<double>(after) / 1000.0}});
  return runBox(owner, false, title, body, buttonNames(type), after, result);
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  Device& d = device();
  auto& err = d.state<DWORD>();
  err = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW) || d.shouldFail("GetOpenFileNameW")) {
    err = CDERR_STRUCTSIZE;
    return FALSE;
  }
  std::u16string title = ofn->lpstrTitle ? toU16(ofn->lpstrTitle) : std::u16string(u"開く");
  const Answer* chosen = nullptr;
  AnswerBook& b = book();
  for (size_t i = 0; i < b.answers.size(); ++i) {
    if (b.used[i] || b.answers[i].dialog != "open") continue;
    b.used[i] = true;
    chosen = &b.answers[i];
    break;
  }
  std::u16string filter = toU16(ofn->lpstrFilter);  // the first description
  bool mustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
  std::u16string pick;
  if (live().on && !chosen) {
    Device::EventId record = d.emit("dialog", {{"title", utf8(title)}, {"answer", nullptr}, {"after", nullptr}});
    auto waiting = std::make_shared<LiveEntry>();
    waiting->face.kind = "dialog";
    waiting->face.text = filter;
    waiting->answers = {"ok", "cancel"};
    uint64_t opened = d.now();
    int result = runBox(ofn->hwndOwner, true, title, filter + u"\n", u"[OK]  [キャンセル]", 0, 0, waiting);
    if (result == IDOK) pick = waiting->pick;
    if (!pick.empty() && mustExist && !deviceFileExists(pick)) pick.clear();
    d.amend(record, {{"answer", pick.empty() ? std::string("cancel") : utf8(pick)},
                     {"after", static_cast<double>(d.now() - opened) / 1000.0}});
  } else {
    uint64_t after = chosen ? chosen->afterMs : DEFAULT_ANSWER_MS;
    if (!chosen) d.emit("unanswered", {{"kind", "dialog"}, {"title", utf8(title)}, {"answer", "cancel"}});
    pick = chosen && !chosen->cancel ? chosen->pick : std::u16string();
    // The dialog refuses a name that does not exist when the caller asks it
    // to; the user then gives up.
    if (!pick.empty() && mustExist && !deviceFileExists(pick)) pick.clear();
    d.emit("dialog", {{"title", utf8(title)}, {"answer", pick.empty() ? std::string("cancel") : utf8(pick)},
                      {"after", static_cast<double>(after) / 1000.0}});
    runBox(ofn->hwndOwner, true, title, filter + u"\n" + pick, u"[OK]  [キャンセル]", after, IDOK);
  }
  if (pick.empty()) return FALSE;
  if (!ofn->lpstrFile || pick.size() + 1 > ofn->nMaxFile) {
    err = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::copy(pick.begin(), pick.end(), ofn->lpstrFile);
  ofn->lpstrFile[pick.size()] = 0;
  size_t slash = pick.find_last_of(u'\\');
  size_t dot = pick.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(slash == std::u16string::npos ? 0 : slash + 1);
  ofn->nFileExtension =
      static_cast<WORD>(dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? 0 : dot + 1);
  return TRUE;
}

DWORD CommDlgExtendedError(void) { return device().state<DWORD>(); }
