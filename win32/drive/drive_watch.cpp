// drive_watch.cpp - what the driver observes of the tool, polled every few
// tens of milliseconds:
//   label   the texts of the coordinate, file and folder labels, read with
//           WM_GETTEXT, one event whenever one changes
//   list    the rows of the point list, read with LB_GETTEXT, whenever
//           they change
//   box     a message box of the tool: its text and caption, answered by
//           the first unused `answers` entry whose `match` it contains
//           (else its first button) after the entry's `after` seconds (1)
//   dialog  the file dialog: the entry {dialog: "open"} picks its file or
//           cancels it, after `after` seconds (else cancelled after 1 s)
//   banner  the alert banner on the screen, its text told apart from the
//           candidates (drive_banner.cpp), when it appears or changes
//   file    at the end, each line of the track logs in the log folder
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <map>

#include "app/main_window.h"
#include "drive/drive.h"
#include "resource.h"

namespace {

const double DEFAULT_AFTER_S = 1.0;

std::map<int, std::wstring> labels;
std::vector<std::wstring> listRows;
bool listSeen = false;
std::wstring folderLabel;
double coordChangedAt = 0;

struct OpenWindow {
  HWND window = nullptr;
  double seenAt = 0;
  bool answered = false;
  int answerIndex = -1;  // into D.answers, -1: the default
};
OpenWindow box;

struct BannerState {
  bool shown = false;
  std::vector<DWORD> last;     // what the last event was made from
  std::vector<DWORD> pending;  // seen once, waiting for a second look
};
BannerState banners[2];

// The window's text by WM_GETTEXT; false while its thread does not answer
// (the tool sleeps while it waits for the host to close).
bool readText(HWND w, std::wstring& text) {
  WCHAR buf[1024];
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 200, &n)) return false;
  text.assign(buf, n < 1024 ? n : 1023);
  return true;
}

std::wstring textOf(HWND w) {
  std::wstring text;
  readText(w, text);
  return text;
}

void watchLabels() {
  HWND main = toolMainWindow();
  if (!main) return;
  static const std::pair<int, const char*> LABELS[] = {
      {IDC_COORD_LABEL, "coord"}, {IDC_FILE_LABEL, "file"}, {IDC_FOLDER_LABEL, "folder"}};
  for (const auto& [id, name] : LABELS) {
    HWND c = GetDlgItem(main, id);
    if (!c) continue;
    std::wstring text;
    if (!readText(c, text)) continue;
    auto it = labels.find(id);
    if (it != labels.end() && it->second == text) continue;
    labels[id] = text;
    if (id == IDC_FOLDER_LABEL) folderLabel = text;
    if (id == IDC_COORD_LABEL) coordChangedAt = nowSeconds();
    emit("label", {{"control", name}, {"text", utf8(text)}});
  }
}

// A row of the list by LB_GETTEXT; false while the tool does not answer.
bool readRow(HWND list, int index, std::wstring& row) {
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(list, LB_GETTEXTLEN, index, 0, SMTO_ABORTIFHUNG, 200, &n) || n == static_cast<DWORD_PTR>(LB_ERR))
    return false;
  std::vector<WCHAR> buf(n + 1);
  if (!SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 200, &n) ||
      n == static_cast<DWORD_PTR>(LB_ERR))
    return false;
  row.assign(buf.data(), n);
  return true;
}

void watchList() {
  HWND main = toolMainWindow();
  HWND list = main ? GetDlgItem(main, IDC_POINT_LIST) : nullptr;
  if (!list) return;
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 200, &count) ||
      count == static_cast<DWORD_PTR>(LB_ERR))
    return;
  std::vector<std::wstring> rows(count);
  for (DWORD_PTR i = 0; i < count; ++i)
    if (!readRow(list, static_cast<int>(i), rows[i])) return;
  if (listSeen && rows == listRows) return;
  listSeen = true;
  listRows = rows;
  Json out = Json::array();
  for (const std::wstring& r : rows) out.push_back(utf8(r));
  emit("list", {{"rows", out}});
}

// The longest static text of a message box: its message.
std::wstring boxText(HWND dialog) {
  std::wstring best;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[16];
    if (!GetClassNameW(c, cls, 16) || _wcsicmp(cls, L"Static")) continue;
    std::wstring t = textOf(c);
    if (t.size() > best.size()) best = t;
  }
  return best;
}

int chooseAnswer(bool dialog, const std::wstring& text) {
  for (size_t i = 0; i < D.answers.size(); ++i) {
    Answer& a = D.answers[i];
    if (a.used) continue;
    if (dialog && a.entry.contains("dialog")) return static_cast<int>(i);
    if (!dialog && a.entry.contains("match") && text.find(wide(a.entry["match"].get<std::string>())) != std::wstring::npos)
      return static_cast<int>(i);
  }
  return -1;
}

void answerDialog(HWND dialog, const Json* entry) {
  std::wstring title = textOf(dialog);
  if (entry && entry->contains("pick")) {
    std::string pick = (*entry)["pick"].get<std::string>();
    HWND name = fileNameBox(dialog);
    std::wstring text = wide(pick);
    if (name) SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000, nullptr);
    clickButton(dialog, IDOK);
    emit("dialog", {{"title", utf8(title)}, {"answer", pick}, {"opened", box.seenAt}});
  } else {
    clickButton(dialog, IDCANCEL);
    emit("dialog", {{"title", utf8(title)}, {"answer", "cancel"}, {"opened", box.seenAt}});
  }
}

void answerBox(HWND dialog, const Json* entry) {
  std::wstring text = boxText(dialog), caption = textOf(dialog);
  std::string answer;
  if (D.exiting && text.find(EXIT_QUESTION) != std::wstring::npos) answer = "yes";
  else if (entry) answer = (*entry)["answer"].get<std::string>();
  else answer = GetDlgItem(dialog, IDYES) ? "yes" : GetDlgItem(dialog, IDOK) ? "ok" : "cancel";
  int id = answer == "yes" ? IDYES : answer == "no" ? IDNO : answer == "ok" ? IDOK : IDCANCEL;
  emit("box", {{"text", utf8(text)}, {"caption", utf8(caption)}, {"answer", answer}, {"opened", box.seenAt}});
  clickButton(dialog, id);
}

void watchBoxes() {
  HWND found = findBoxOf(D.toolPid);
  if (!found) {
    box = OpenWindow{};
    return;
  }
  if (box.window != found) {
    box = OpenWindow{};
    box.window = found;
    box.seenAt = nowSeconds();
    bool dialog = fileNameBox(found) != nullptr;
    box.answerIndex = chooseAnswer(dialog, dialog ? L"" : boxText(found));
    if (box.answerIndex >= 0) D.answers[box.answerIndex].used = true;
  }
  if (box.answered) return;
  const Json* entry = box.answerIndex >= 0 ? &D.answers[box.answerIndex].entry : nullptr;
  double after = entry ? entry->value("after", DEFAULT_AFTER_S) : DEFAULT_AFTER_S;
  if (D.exiting) after = 0;
  if (nowSeconds() - box.seenAt < after) return;
  box.answered = true;
  if (fileNameBox(found)) answerDialog(found, entry);
  else answerBox(found, entry);
}

// A banner is told once it looks the same on two polls in a row, so that
// one caught half painted is not taken.
void watchBanners() {
  for (int style = 0; style < 2; ++style) {
    BannerState& b = banners[style];
    BannerSeen seen = captureBanner(style);
    if (!seen.present) {
      b.shown = false;
      b.pending.clear();
      continue;
    }
    if (b.shown && seen.pixels == b.last) continue;
    if (seen.pixels != b.pending) {
      b.pending = seen.pixels;
      continue;
    }
    b.shown = true;
    b.last = seen.pixels;
    RECT r = bannerRect(style);
    emit("banner", {{"text", utf8(tellBannerText(style, seen))}, {"style", style},
                    {"rect", {r.left, r.top, r.right, r.bottom}}});
  }
}

void emitTrackLog(const std::wstring& folderPrefix) {
  // The folder label is the prefix of every log path (normally a folder
  // ending with a backslash).
  // The tool's own folder comes with its drive letter.
  std::wstring drive = folderPrefix.size() > 1 && folderPrefix[1] == L':' ? L"" : L"C:";
  std::wstring pattern = drive + folderPrefix + L"*.CSV";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  std::wstring folder = folderPrefix.substr(0, folderPrefix.find_last_of(L'\\') + 1);
  for (const std::wstring& n : names) {
    FILE* f = _wfopen((drive + folder + n).c_str(), L"rb");
    if (!f) continue;
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string s = line;
      emit("file", {{"path", utf8(folder + n)}, {"line", s}});
    }
    fclose(f);
  }
}

}  // namespace

void watchOnce() {
  watchLabels();
  watchList();
  watchBoxes();
  watchBanners();
}

double lastCoordChange() { return coordChangedAt; }

void watchFinish() {
  if (!folderLabel.empty()) emitTrackLog(folderLabel);
}
