// main_window.h - the main window's procedure, the list's key subclass,
// the launchers and the exit question.
#ifndef VTALARM_APP_MAIN_WINDOW_H
#define VTALARM_APP_MAIN_WINDOW_H

#include <windows.h>

#define MENU_BAR_INFO_SIZE 36     // the platform's size of the menu bar record
#define CLEARTYPE_KEY TEXT("System\\GDI\\ClearType")
#define SEARCH_APP_FILE TEXT("VTS.EXE")
#define BROWSER_APP TEXT("iexplore.exe")
#define MANUAL_EXTENSION TEXT("htm")
#define EXIT_QUESTION TEXT("Ver.10.03\n\n終了しますか？")

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when the companion search application lies beside the tool; sets
// searchAppPath.
int findSearchApp(void);
void runSearchApp(void);
// Shows the manual page (the executable's path ending in "htm") in the
// browser.
void openManual(void);
// Command 40008: asks, and on Yes ends the tool through its teardown.
void confirmExit(void);

#endif
