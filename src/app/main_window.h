// main_window.h - the main window's procedure, the list's key subclass,
// the launchers and the exit question.
#ifndef VTALARM_APP_MAIN_WINDOW_H
#define VTALARM_APP_MAIN_WINDOW_H

#include <windows.h>

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int findSearchApp(void);
void runSearchApp(void);
void openManual(void);
void confirmExit(void);

#endif
