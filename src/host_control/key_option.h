// key_option.h - the direction pad driving the host's zoom bar and menus.
#ifndef VTALARM_HOST_CONTROL_KEY_OPTION_H
#define VTALARM_HOST_CONTROL_KEY_OPTION_H

#include <windows.h>

void installKeyHook(void);
void removeKeyHook(void);
LRESULT CALLBACK keyHookProc(int code, WPARAM message, LPARAM event);
void stepZoom(int direction);
int findZoomKnob(void);

#endif
