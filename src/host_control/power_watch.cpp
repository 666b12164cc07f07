// power_watch.cpp - the external power watch: on every tick (while the
// option is on) one sample of the AC line status joins the last three;
// online followed by two offline samples presses the power-off key.
#include "host_control/power_watch.h"

#include "app/app_state.h"

#define POWER_ONLINE 1
#define POWER_OFFLINE 0

void powerWatch(void) {
  // The record starts as "unknown", so that a status call that fills
  // nothing in gives a sample that can never complete the pattern (an
  // untouched record would otherwise be read uninitialised).
  SYSTEM_POWER_STATUS_EX2 status = {};
  status.ACLineStatus = AC_LINE_UNKNOWN;
  GetSystemPowerStatusEx2(&status, sizeof(status), TRUE);
  AppState.powerHistory[0] = AppState.powerHistory[1];
  AppState.powerHistory[1] = AppState.powerHistory[2];
  AppState.powerHistory[2] = status.ACLineStatus;
  if (AppState.powerHistory[0] == POWER_ONLINE && AppState.powerHistory[1] == POWER_OFFLINE &&
      AppState.powerHistory[2] == POWER_OFFLINE)
    pressPowerOff();
}

void pressPowerOff(void) {
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT | KEYEVENTF_KEYUP, 0);
}
