// cases.cpp - the conformance tables: what the platform does in the places
// the tool relies on, each case a function of checks (see conformance.h),
// and the device's known differences with their reasons.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conformance.h"

namespace conf {

const Known KNOWN_DIFFERENCES[] = {
    {"releaseDCWithAnotherWindow",
     "`ReleaseDC` with a window other than the one the context was taken for fails and the context stays open, "
     "counted as a leak; Wine releases it. The device is stricter so that a test can count leaks."},
    {"hookWithoutModule",
     "`SetWindowsHookExW(WH_KEYBOARD_LL)` with a null module fails with `ERROR_HOOK_NEEDS_HMOD` on the device, as "
     "on the handheld; desktop Windows and Wine take a null module for low-level hooks. The tool passes its module."},
    {"registryAccessMask",
     "A key opened with access 0 can be written on the device, as the handheld ignores the access mask; Wine "
     "refuses the write with `ERROR_ACCESS_DENIED`. The desktop adaptation of the tool opens such keys for writing."},
    {"textModeCodePage",
     "Text-mode streams decode and encode code page 932 on the device, as the handheld's C library does with "
     "its system code page; the desktop runtime under Wine widens each byte by itself, and a line "
     "with a character beyond Latin-1 is not written at all. ASCII reads and writes the same on both."},
    {"sendWhileWaiting",
     "A program waiting in `SendMessageW` for another program's window does not handle a message sent to it "
     "meanwhile: that message waits until the program next takes messages, and its sender gets 0 at once. Each "
     "program runs in turn on one stack; the tool sends nothing to a program that sends back."},
    {"dialogDriveLetter",
     "`GetOpenFileNameW` answers `\\My Documents\\x` on the device and `C:\\My Documents\\x` under Wine: the "
     "platform has no drive letters."},
};
const size_t KNOWN_DIFFERENCE_COUNT = sizeof KNOWN_DIFFERENCES / sizeof KNOWN_DIFFERENCES[0];

namespace {

const int LIST_ID = 100;
const UINT PING = WM_APP + 1;       // sent to the peer; it sends PONG back first
const UINT PONG = WM_APP + 2;
const UINT POST_PEER = WM_APP + 3;  // posted to the peer; it posts POSTED back
const UINT POSTED = WM_APP + 4;
const UINT DOUBLE = WM_APP + 5;     // sent to the peer; it answers twice wParam

HWND g_main = nullptr;
// The recording windows' tags (their titles), by handle: asking the window
// itself would send it WM_GETTEXT.
std::vector<std::pair<HWND, std::string>>& tags() {
  static std::vector<std::pair<HWND, std::string>> t;
  return t;
}
std::string tagOf(HWND h) {
  for (auto it = tags().rbegin(); it != tags().rend(); ++it)
    if (it->first == h) return it->second;
  return "?";
}

const char* listNotice(int code) {
  switch (code) {
    case LBN_SELCHANGE: return "LBN_SELCHANGE";
    case LBN_DBLCLK: return "LBN_DBLCLK";
    case LBN_SETFOCUS: return "LBN_SETFOCUS";
    case LBN_KILLFOCUS: return "LBN_KILLFOCUS";
    default: return nullptr;
  }
}

// Writes the messages the tool reacts to, with the window's title as tag.
LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  std::string t = tagOf(h) + " ";
  switch (m) {
    case WM_ACTIVATE: note(t + (LOWORD(w) == WA_INACTIVE ? "WM_ACTIVATE inactive" : "WM_ACTIVATE active")); break;
    case WM_SETFOCUS: note(t + "WM_SETFOCUS"); break;
    case WM_KILLFOCUS: note(t + "WM_KILLFOCUS"); break;
    case WM_COMMAND:
      if (LOWORD(w) == LIST_ID && listNotice(HIWORD(w))) note(t + listNotice(HIWORD(w)));
      return 0;
    case WM_TIMER: note(t + "WM_TIMER " + std::to_string(w)); return 0;
    case PONG: note(t + "PONG " + std::to_string(w)); return 77;
    case POSTED: note(t + "POSTED " + std::to_string(w)); return 0;
    default: break;
  }
  return DefWindowProcW(h, m, w, l);
}

HWND makeWindow(const WCHAR* title, int x, int y, int w, int h, HWND owner = nullptr) {
  WNDCLASSW wc{};  // registered again by every case; only the first takes
  wc.lpfnWndProc = recordingProc;
  wc.hInstance = instance();
  wc.lpszClassName = TEXT("VtaConform");
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND win = CreateWindowExW(0, TEXT("VtaConform"), title, WS_POPUP | WS_VISIBLE, x, y, w, h, owner, nullptr,
                             instance(), nullptr);
  tags().emplace_back(win, narrow(title));
  pump(30);
  return win;
}

HWND makeList(HWND parent, DWORD style) {
  HWND list = CreateWindowExW(0, TEXT("LISTBOX"), TEXT(""), WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 120, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(LIST_ID)), instance(), nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("one")));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("two")));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("three")));
  return list;
}

// ---- windows, activation and focus ----

void activationOrder() {
  HWND a = makeWindow(TEXT("A"), 0, 0, 120, 100);
  HWND b = makeWindow(TEXT("B"), 120, 0, 120, 100);
  SetForegroundWindow(a);
  pump(30);
  trace().clear();
  SetForegroundWindow(b);
  pump(30);
  okSequence(trace(), {{"A WM_ACTIVATE inactive"}, {"B WM_ACTIVATE active"}, {"A WM_KILLFOCUS"}, {"B WM_SETFOCUS"}},
             "activating another window of the thread: the old one is told first, then the focus moves");
  ok(GetActiveWindow() == b && GetFocus() == b && GetForegroundWindow() == b, "the new window is active and focused");
  trace().clear();
  DestroyWindow(b);
  pump(30);
  ok(GetActiveWindow() == a, "destroying the active window activates the other one");
  DestroyWindow(a);
}

void listNotices() {
  HWND main = makeWindow(TEXT("M"), 0, 0, 240, 200);
  HWND list = makeList(main, LBS_NOTIFY);
  HWND plain = makeList(main, 0);
  SetForegroundWindow(main);
  pump(30);
  trace().clear();
  SetFocus(list);
  SetFocus(main);
  const std::vector<Step> focusThere = {
      {"M WM_KILLFOCUS"}, {"M LBN_SETFOCUS"}, {"M LBN_KILLFOCUS"}, {"M WM_SETFOCUS"}};
  okSequence(trace(), focusThere,
             "a list box tells its parent when it takes the focus and loses it, after the window that had it "
             "lost it and before the next one takes it");
  trace().clear();
  SetFocus(plain);
  SetFocus(main);
  okSequence(trace(), focusThere, "the focus notices need no LBS_NOTIFY");

  SetFocus(list);
  trace().clear();
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  okSequence(trace(), {}, "LB_SETCURSEL from the program sends no LBN_SELCHANGE");
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
  pump(30);
  okSequence(trace(), {{"M LBN_SELCHANGE"}}, "a tap on a row selects it and tells the parent LBN_SELCHANGE");
  ok(SendMessageW(list, LB_GETCURSEL, 0, 0) == 0, "the tapped row is the selection");
  trace().clear();
  PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(list, WM_KEYUP, VK_DOWN, 0);
  pump(30);
  okSequence(trace(), {{"M LBN_SELCHANGE"}}, "the down key moves the selection and tells the parent");
  ok(SendMessageW(list, LB_GETCURSEL, 0, 0) == 1, "the down key selects the next row");

  SetFocus(plain);
  trace().clear();
  PostMessageW(plain, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  PostMessageW(plain, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
  pump(30);
  okSequence(trace(), {}, "a list without LBS_NOTIFY selects a tapped row silently");
  ok(SendMessageW(plain, LB_GETCURSEL, 0, 0) == 0, "and the row is selected");
  DestroyWindow(main);
}

// ---- messages across processes ----

HWND g_peer = nullptr;
bool peerGone() { return !IsWindow(g_peer); }
bool postedBack() {
  for (const std::string& e : trace())
    if (e.rfind("M POSTED", 0) == 0) return true;
  return false;
}

void sendAcrossThreads() {
  g_main = makeWindow(TEXT("M"), 0, 0, 240, 200);
  g_peer = startPeer();
  ok(g_peer != nullptr, "the peer's window is there");
  if (!g_peer) return;
  ok(SendMessageW(g_peer, DOUBLE, 21, 0) == 42, "a message sent to another program's window gives its answer");
  trace().clear();
  LRESULT r = SendMessageW(g_peer, PING, 21, reinterpret_cast<LPARAM>(g_main));
  note("send returned " + std::to_string(r));
  pump(50);
  okSequence(trace(), {{"M PONG 21"}, {"send returned 42"}},
             "a message sent back while the sender waits is handled inside the wait", "sendWhileWaiting");

  trace().clear();
  ok(PostMessageW(g_peer, POST_PEER, 7, reinterpret_cast<LPARAM>(g_main)) != 0, "posting to the peer succeeds");
  pumpUntil(postedBack, 2000);
  okSequence(trace(), {{"M POSTED 8"}}, "a message posted to another process arrives, and its answer comes back");

  PostMessageW(g_peer, WM_CLOSE, 0, 0);
  pumpUntil(peerGone, 2000);
  ok(!IsWindow(g_peer), "the peer's window closes on WM_CLOSE");
  SetLastError(0);
  ok(!PostMessageW(g_peer, POST_PEER, 0, 0) && GetLastError() == ERROR_INVALID_WINDOW_HANDLE,
     "posting to a window that is gone fails with ERROR_INVALID_WINDOW_HANDLE");
  DestroyWindow(g_main);
}

LRESULT CALLBACK peerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == PING) {
    LRESULT r = SendMessageW(reinterpret_cast<HWND>(l), PONG, w, 0);
    return r == 77 ? static_cast<LRESULT>(w * 2) : -1;
  }
  if (m == DOUBLE) return static_cast<LRESULT>(w * 2);
  if (m == POST_PEER) {
    PostMessageW(reinterpret_cast<HWND>(l), POSTED, w + 1, 0);
    return 0;
  }
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}

// ---- message boxes and their owner ----

bool g_enabledDuringBox = true;
int g_ticksDuringBox = 0;
bool g_inBox = false;
void CALLBACK boxTimer(HWND h, UINT, UINT_PTR, DWORD) {
  if (!g_inBox) return;
  ++g_ticksDuringBox;
  if (!IsWindowEnabled(h)) g_enabledDuringBox = false;
}

void modalBox() {
  HWND owner = makeWindow(TEXT("O"), 0, 0, 240, 300);
  SetForegroundWindow(owner);
  pump(30);
  g_enabledDuringBox = true;
  g_ticksDuringBox = 0;
  SetTimer(owner, 5, 50, boxTimer);
  answerNextBox(IDNO, 400);
  g_inBox = true;
  int result = MessageBoxW(owner, TEXT("Go on?"), TEXT("conform"), MB_YESNO);
  g_inBox = false;
  KillTimer(owner, 5);
  ok(result == IDNO, "the box gives the button chosen (IDNO)");
  ok(!g_enabledDuringBox, "the owner is disabled while its box is open");
  ok(g_ticksDuringBox >= 2, "the owner's timers go on inside the box's modal loop");
  ok(IsWindowEnabled(owner) != 0, "the owner is enabled again when the box closes");
  pump(30);
  ok(GetActiveWindow() == owner, "the owner is active again when the box closes");
  DestroyWindow(owner);
}

// ---- timers ----

int g_procTicks = 0;
void CALLBACK countingTimer(HWND, UINT m, UINT_PTR id, DWORD) {
  if (m == WM_TIMER && id == 9) ++g_procTicks;
}
bool threeTicks() { return g_procTicks >= 3; }
bool oneTimerMessage() {
  for (const std::string& e : trace())
    if (e == "T WM_TIMER 7") return true;
  return false;
}

void timers() {
  HWND w = makeWindow(TEXT("T"), 0, 0, 100, 100);
  trace().clear();
  ok(SetTimer(w, 7, 30, nullptr) == 7, "SetTimer on a window gives the timer's id");
  ok(pumpUntil(oneTimerMessage, 1000), "the window gets WM_TIMER with the id");
  ok(KillTimer(w, 7) != 0, "KillTimer stops it");
  pump(20);
  trace().clear();
  pump(100);
  okSequence(trace(), {}, "no WM_TIMER comes after KillTimer");
  ok(!KillTimer(w, 7), "KillTimer on a timer that is gone fails");
  g_procTicks = 0;
  SetTimer(w, 9, 20, countingTimer);
  ok(pumpUntil(threeTicks, 2000), "a timer with a procedure calls it with its id, again and again");
  KillTimer(w, 9);
  trace().clear();
  SetTimer(w, 7, 40, nullptr);
  SetTimer(w, 7, 40, nullptr);
  pump(100);  // two periods and a half: two timers would give four or five
  okSequence(trace(), {{"T WM_TIMER 7"}, {"T WM_TIMER 7", true}, {"T WM_TIMER 7", true}},
             "SetTimer with the same id replaces the timer: one WM_TIMER per period");
  KillTimer(w, 7);
  DestroyWindow(w);
}

// ---- pixels and device contexts ----

void pixels() {
  HWND back = makeWindow(TEXT("P"), 20, 40, 100, 80);
  HDC dc = GetDC(back);
  const COLORREF c = RGB(0x12, 0x34, 0x56);
  ok(SetPixel(dc, 5, 6, c) == c, "SetPixel on a 24-bit screen gives the colour it set");
  ok(GetPixel(dc, 5, 6) == c, "GetPixel on the window's context reads it back");
  pump(50);  // a compositor may show what was painted a moment later
  HDC screen = GetDC(nullptr);
  COLORREF onScreen = GetPixel(screen, 25, 46);
  ok(onScreen == c, "the screen's context reads it at the window's place (" + hex(onScreen) + ")");
  ok(GetPixel(dc, 150, 5) == CLR_INVALID, "a pixel outside the window's client area reads CLR_INVALID");
  ok(GetPixel(dc, -1, 0) == CLR_INVALID, "so does a negative coordinate");
  HWND front = makeWindow(TEXT("F"), 60, 40, 100, 80);
  HDC frontDC = GetDC(front);
  SetPixel(frontDC, 0, 0, RGB(0xFF, 0, 0));
  pump(50);
  onScreen = GetPixel(screen, 60, 40);
  ok(onScreen == RGB(0xFF, 0, 0), "the screen shows the window in front (" + hex(onScreen) + ")");
  ReleaseDC(front, frontDC);
  ReleaseDC(nullptr, screen);
  ReleaseDC(back, dc);
  DestroyWindow(front);
  DestroyWindow(back);
}

void releaseDC() {
  HWND a = makeWindow(TEXT("A"), 0, 0, 100, 100);
  HWND b = makeWindow(TEXT("B"), 100, 0, 100, 100);
  ok(ReleaseDC(a, GetDC(a)) == 1, "ReleaseDC of a window's context with that window gives 1");
  ok(ReleaseDC(nullptr, GetDC(nullptr)) == 1, "ReleaseDC of the screen's context with no window gives 1");
  HDC dc = GetDC(a);
  okKnown("releaseDCWithAnotherWindow", ReleaseDC(b, dc) == 1, "ReleaseDC with another window releases it");
  if (onDevice()) ReleaseDC(a, dc);
  DestroyWindow(b);
  DestroyWindow(a);
}

// ---- registry ----

void registry() {
  makeRegistryKey();
  HKEY key = reinterpret_cast<HKEY>(static_cast<INT_PTR>(0x1234));
  ok(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\VtaConform\\Missing"), 0, KEY_READ, &key) ==
         ERROR_FILE_NOT_FOUND,
     "opening a missing key fails with ERROR_FILE_NOT_FOUND");
  ok(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\VtaConform"), 0, KEY_READ, &key) == ERROR_SUCCESS,
     "opening the key succeeds");
  DWORD type = 0, value = 0, size = sizeof value;
  ok(RegQueryValueExW(key, TEXT("Dw"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == 4 && value == 0x12345678,
     "a REG_DWORD reads as its type, four bytes and its value");
  size = 0;
  ok(RegQueryValueExW(key, TEXT("Sz"), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
         size == 3 * sizeof(WCHAR),
     "a REG_SZ's size, asked without a buffer, counts the terminator");
  WCHAR small[1];
  size = sizeof small;
  ok(RegQueryValueExW(key, TEXT("Sz"), nullptr, &type, reinterpret_cast<BYTE*>(small), &size) == ERROR_MORE_DATA &&
         size == 3 * sizeof(WCHAR),
     "a buffer too small gives ERROR_MORE_DATA and the size needed");
  BYTE bin[8] = {0};
  size = sizeof bin;
  ok(RegQueryValueExW(key, TEXT("Bin"), nullptr, &type, bin, &size) == ERROR_SUCCESS && type == REG_BINARY &&
         size == 3 && bin[0] == 1 && bin[2] == 3,
     "a REG_BINARY reads as its bytes");
  size = sizeof value;
  ok(RegQueryValueExW(key, TEXT("Nope"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
         ERROR_FILE_NOT_FOUND,
     "a missing value gives ERROR_FILE_NOT_FOUND");
  RegCloseKey(key);

  HKEY writable = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\VtaConform"), 0, KEY_READ | KEY_WRITE, &writable);
  DWORD seven = 7;
  ok(RegSetValueExW(writable, TEXT("New"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4) == ERROR_SUCCESS,
     "a key opened for writing takes a new value");
  size = sizeof value;
  ok(RegQueryValueExW(writable, TEXT("New"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && value == 7,
     "and reads it back");
  RegCloseKey(writable);
  HKEY noAccess = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\VtaConform"), 0, 0, &noAccess);
  okKnown("registryAccessMask",
          RegSetValueExW(noAccess, TEXT("New"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4) ==
              ERROR_ACCESS_DENIED,
          "a key opened with access 0 refuses writes with ERROR_ACCESS_DENIED");
  RegCloseKey(noAccess);
}

// ---- C streams ----

std::string bytesOf(const WCHAR* path) {
  std::string out;
  FILE* f = _wfopen(path, TEXT("rb"));
  if (!f) return "(no file)";
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

void writeBytes(const WCHAR* path, const char* bytes) {
  FILE* f = _wfopen(path, TEXT("wb"));
  if (!f) return;
  std::fwrite(bytes, 1, std::strlen(bytes), f);
  std::fclose(f);
}

void streams() {
  const WCHAR* path = TEXT("\\conform.txt");
  FILE* f = _wfopen(path, TEXT("w"));
  ok(f != nullptr, "_wfopen \"w\" makes the file");
  if (!f) return;
  fputws(TEXT("first\n"), f);
  std::fclose(f);
  f = _wfopen(path, TEXT("a"));
  fputws(TEXT("second\n"), f);
  std::fclose(f);
  ok(bytesOf(path) == "first\r\nsecond\r\n", "text mode writes CR LF, and \"a\" appends after what is there");

  writeBytes(path, "ab\r\ncd\n");
  f = _wfopen(path, TEXT("r"));
  WCHAR line[32] = {0};
  std::string lines;
  while (f && fgetws(line, 32, f)) lines += narrow(line) + "|";
  if (f) std::fclose(f);
  ok(lines == "ab\n|cd\n|", "text mode reads drop the CR before LF, and a lone LF ends a line as well");

  writeBytes(path, "\x83\x8D\x83\x4F\n");  // "ログ" in code page 932
  f = _wfopen(path, TEXT("r"));
  line[0] = 0;
  if (f) {
    fgetws(line, 32, f);
    std::fclose(f);
  }
  std::string units;
  for (const WCHAR* u = line; *u; ++u) units += hex(static_cast<unsigned long>(*u)) + " ";
  okKnown("textModeCodePage", units == "0x83 0x8D 0x83 0x4F 0xA ",
          "text mode reads each byte as the character of that value (" + units + ")");
  f = _wfopen(path, TEXT("w"));
  if (f) {
    const WCHAR log[] = {0x30ED, 0x30B0, '\n', 0};
    fputws(log, f);
    std::fclose(f);
  }
  std::string written;
  for (char b : bytesOf(path)) written += hex(static_cast<unsigned char>(b)) + " ";
  okKnown("textModeCodePage", written.empty(),
          "text mode cannot write a character beyond Latin-1: the line is not written (" + written + ")");
  DeleteFileW(path);
}

// ---- the file dialog ----

void openFileDialog() {
  CreateDirectoryW(TEXT("\\My Documents"), nullptr);
  writeBytes(TEXT("\\My Documents\\pick.rcm"), "x\r\n");
  HWND owner = makeWindow(TEXT("O"), 0, 0, 240, 300);
  WCHAR file[MAX_PATH] = {0};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = TEXT("Points (*.rcm)\0*.rcm\0");
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = TEXT("\\My Documents");
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  answerNextDialog(TEXT("\\My Documents\\pick.rcm"), 300);
  BOOL picked = GetOpenFileNameW(&ofn);
  ok(picked != 0, "the dialog gives TRUE when a file is picked");
  okKnown("dialogDriveLetter", narrow(file) == "C:\\My Documents\\pick.rcm",
          "the picked file comes back with its drive letter");
  ok(IsWindowEnabled(owner) != 0, "the owner is enabled again after the dialog");
  file[0] = 0;
  answerNextDialog(nullptr, 300);
  ok(!GetOpenFileNameW(&ofn) && CommDlgExtendedError() == 0,
     "a cancelled dialog gives FALSE, and CommDlgExtendedError 0 says it was the user");
  DestroyWindow(owner);
  DeleteFileW(TEXT("\\My Documents\\pick.rcm"));
}

// ---- low-level keyboard hooks ----

HHOOK g_hook = nullptr;
LRESULT CALLBACK keyHook(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    const KBDLLHOOKSTRUCT* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(l);
    if (k->vkCode == 'Q') note(std::string(w == WM_KEYDOWN ? "down " : w == WM_KEYUP ? "up " : "other ") + "Q");
  }
  return CallNextHookEx(g_hook, code, w, l);
}
bool keyUpSeen() {
  for (const std::string& e : trace())
    if (e == "up Q") return true;
  return false;
}

void keyboardHook() {
  HWND w = makeWindow(TEXT("K"), 0, 0, 240, 300);
  SetForegroundWindow(w);
  pump(30);
  SetLastError(0);
  HHOOK bare = SetWindowsHookExW(WH_KEYBOARD_LL, keyHook, nullptr, 0);
  okKnown("hookWithoutModule", bare != nullptr, "a low-level hook without a module is taken");
  if (bare) UnhookWindowsHookEx(bare);
  g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyHook, instance(), 0);
  ok(g_hook != nullptr, "a low-level hook with the program's module is taken");
  trace().clear();
  keybd_event('Q', 0, 0, 0);
  keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
  pumpUntil(keyUpSeen, 2000);
  okSequence(trace(), {{"down Q"}, {"up Q"}}, "the hook sees the key go down and up, in order");
  ok(UnhookWindowsHookEx(g_hook) != 0, "UnhookWindowsHookEx removes it");
  trace().clear();
  keybd_event('Q', 0, 0, 0);
  keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
  pump(100);
  okSequence(trace(), {}, "a removed hook sees no keys");
  ok(!UnhookWindowsHookEx(g_hook), "removing it twice fails");
  DestroyWindow(w);
}

}  // namespace

HWND makePeerWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = peerProc;
  wc.hInstance = instance();
  wc.lpszClassName = PEER_CLASS;
  RegisterClassW(&wc);
  return CreateWindowExW(0, PEER_CLASS, TEXT("peer"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance(),
                         nullptr);
}

const Case CASES[] = {
    {"activationOrder", activationOrder},
    {"listNotices", listNotices},
    {"sendAcrossThreads", sendAcrossThreads},
    {"modalBox", modalBox},
    {"timers", timers},
    {"pixels", pixels},
    {"releaseDC", releaseDC},
    {"registry", registry},
    {"streams", streams},
    {"openFileDialog", openFileDialog},
    {"keyboardHook", keyboardHook},
};
const size_t CASE_COUNT = sizeof CASES / sizeof CASES[0];

}  // namespace conf
