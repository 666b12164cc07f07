// win32_common.cpp - text conversion, bitmap headers and box answers for
// drive/, host/ and conformance/.
#include "common/win32_common.h"

// Converts text by calling the platform twice, first without a buffer to get the size, then to
// fill a string of that size. Empty text returns early because the calls refuse a count of 0.
// Passing the length keeps embedded nulls and adds no terminator to the result.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n);
  return out;
}

BITMAPINFO topDownBitmapInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // The negative height makes the first row the top one; a positive height would mean bottom-up.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

namespace {
const int FILE_NAME_COMBO = 0x47C;  // the dialog's file name box, explorer style
const int FILE_NAME_EDIT = 0x480;   // and in the older style

struct FindBox {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK findBox(HWND w, LPARAM p) {
  FindBox* f = reinterpret_cast<FindBox*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  WCHAR cls[16];
  if (pid == f->pid && IsWindowVisible(w) && GetClassNameW(w, cls, 16) && !wcscmp(cls, L"#32770")) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND findBoxOf(DWORD pid) {
  FindBox f{pid, nullptr};
  EnumWindows(findBox, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND fileNameBox(HWND dialog) {
  HWND c = GetDlgItem(dialog, FILE_NAME_COMBO);
  return c ? c : GetDlgItem(dialog, FILE_NAME_EDIT);
}

void clickButton(HWND box, int id) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}
