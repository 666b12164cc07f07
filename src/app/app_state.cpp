// app_state.cpp - the AppState record and its start values.
#include "app/app_state.h"

#include <string.h>

AppStateRecord AppState;

void resetAppState(void) {
  memset(&AppState, 0, sizeof(AppState));
  AppState.alarmSoundEnabled = 1;
  AppState.keyOptionEnabled = 1;
  AppState.powerOptionEnabled = 1;
  AppState.alertIndex = -1;
}

// A process starts with its start values.
static struct AppStateStart {
  AppStateStart() { resetAppState(); }
} appStateStart;
