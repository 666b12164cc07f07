// app_texts.h - the program's fixed texts shared by every subsystem.
#ifndef VTALARM_APP_APP_TEXTS_H
#define VTALARM_APP_APP_TEXTS_H

#include <windows.h>

// Main window title, mutex name and the caption of every message box.
#define APP_CAPTION TEXT("ヴォントラAlarm")
#define APP_WINDOW_CLASS TEXT("VTALM")

#endif
