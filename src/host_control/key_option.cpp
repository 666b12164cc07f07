// key_option.cpp - the low-level keyboard hook and the zoom steps.
#include "host_control/key_option.h"

void installKeyHook(void) {}
void removeKeyHook(void) {}
LRESULT CALLBACK keyHookProc(int, WPARAM, LPARAM) { return 0; }
void stepZoom(int) {}
int findZoomKnob(void) { return 0; }
