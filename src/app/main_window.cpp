// main_window.cpp - the main window.
#include "app/main_window.h"

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}
LRESULT CALLBACK listKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}
int findSearchApp(void) { return 0; }
void runSearchApp(void) {}
void openManual(void) {}
void confirmExit(void) {}
