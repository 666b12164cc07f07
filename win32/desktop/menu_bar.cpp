// menu_bar.cpp - the shell menu bar on desktop Windows: the menu that the
// menu-bar resource names becomes the parent's plain window menu, and a
// hidden bar window stands in for the bar itself. It answers the bar's
// requests (the sub-menu of a button's command, the whole menu) from the
// same resource, and destroying it leaves the window menu to its window.
//
// The menu-bar resource is a list of 16-bit words: the menu's id, the
// number of buttons, then seven words per button, of which the second is
// the button's command and the seventh the index of the pop-up it drops
// down (0xFFFF for none).
#include <windows.h>

#include "ce_only.h"

namespace {

const WCHAR BAR_CLASS[] = L"vtaDesktopMenuBar";
const int BUTTON_WORDS = 7;
const int COMMAND_WORD = 1;
const int SUBMENU_WORD = 6;
const WORD NO_SUBMENU = 0xFFFF;

struct BarData {
  HMENU menu;
  const WORD* words;  // the resource, valid as long as the module is loaded
  DWORD wordCount;
};

// The pop-up index of the button with that command, or -1.
int subMenuIndex(const BarData* bar, UINT command) {
  if (!bar->words || bar->wordCount < 2) return -1;
  DWORD buttons = bar->words[1];
  for (DWORD i = 0; i < buttons; ++i) {
    DWORD base = 2 + i * BUTTON_WORDS;
    if (base + BUTTON_WORDS > bar->wordCount) break;
    if (bar->words[base + COMMAND_WORD] == command)
      return bar->words[base + SUBMENU_WORD] == NO_SUBMENU ? -1 : bar->words[base + SUBMENU_WORD];
  }
  return -1;
}

LRESULT CALLBACK barProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BarData* bar = reinterpret_cast<BarData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case SHCMBM_GETSUBMENU: {
      if (!bar) return 0;
      int index = subMenuIndex(bar, static_cast<UINT>(lParam));
      return index < 0 ? 0 : reinterpret_cast<LRESULT>(GetSubMenu(bar->menu, index));
    }
    case SHCMBM_GETMENU:
      return bar ? reinterpret_cast<LRESULT>(bar->menu) : 0;
    case WM_NCDESTROY:
      delete bar;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  (void)wParam;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || !info->hwndParent) return FALSE;
  info->hwndMB = NULL;
  HRSRC found = FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(info->hInstRes, found) : NULL;
  const WORD* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : NULL;
  DWORD wordCount = found ? SizeofResource(info->hInstRes, found) / sizeof(WORD) : 0;
  if (!words || wordCount < 2) return FALSE;
  HMENU menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(words[0]));
  if (!menu) return FALSE;
  WNDCLASSW cls = {};
  cls.lpfnWndProc = barProc;
  cls.hInstance = info->hInstRes;
  cls.lpszClassName = BAR_CLASS;
  RegisterClassW(&cls);  // fails harmlessly when already registered
  HWND bar = CreateWindowExW(0, BAR_CLASS, L"", WS_CHILD, 0, 0, 0, 0, info->hwndParent, NULL, info->hInstRes, NULL);
  if (!bar) {
    DestroyMenu(menu);
    return FALSE;
  }
  BarData* data = new BarData{menu, words, wordCount};
  SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  SetMenu(info->hwndParent, menu);
  info->hwndMB = bar;
  return TRUE;
}
