// app_state.h - AppState, the one global record of the program. Fields are
// grouped by the subsystem that owns (writes) them; the others only read
// them unless noted.
#ifndef VTALARM_APP_APP_STATE_H
#define VTALARM_APP_APP_STATE_H

#include <windows.h>

#include "ce_only.h"

#define TEXT_FIELD_UNITS 256   // 255 units and a terminator
#define PATH_FIELD_UNITS 128   // 127 units and a terminator
#define ALERT_TEXT_UNITS 64    // 63 units and a terminator
#define LAST_DISTANCE_COUNT 301      // lastDistance's entries: the evaluated rows (MAX_EVALUATED_ROWS) and one

struct AppStateRecord {
  /* Start-up and environment discovery (app/startup). */
  int scale;                               // 1 below 480 pixels of screen width, else 2
  WCHAR cardName[TEXT_FIELD_UNITS];        // storage-card folder at the root, no backslashes
  WCHAR hostExePath[TEXT_FIELD_UNITS];     // newest host executable found, or empty
  WCHAR logFolder[TEXT_FIELD_UNITS];       // prefix of every track log path
  int hostEdition;                         // 0 no host, 1 small executable, 2 large
  HINSTANCE appInstance;                   // the instance given to the entry
  int alarmSoundEnabled;                   // options, 1 = on; toggled by the menu
  int keyOptionEnabled;
  int powerOptionEnabled;

  /* Main window, controls and commands (app/main_window). */
  HWND mainWindow;
  HWND pointList;                          // list box 1000, rows are point rows
  HWND coordLabel;                         // static 1032
  HWND fileLabel;                          // static 1031
  HWND folderLabel;                        // static 1030
  HWND menuBar;                            // the shell menu bar
  HMENU menuHandle;                        // drop-down of the second menu-bar button
  WNDPROC savedListProc;                   // the list's own procedure while subclassed
  LONG clearTypeKeyMissing;                // 0 when the ClearType key exists, else the error
  int screenWidth;                         // system metrics at the last size message
  int screenHeight;
  WCHAR searchAppPath[TEXT_FIELD_UNITS];   // the companion search application

  /* Monitor tick (app/monitor_tick). */
  HWND targetWindow;                       // active window at the start of the tick
  HDC targetDC;                            // its device context during the tick
  LONG currentLon;                         // arc-milliseconds, last read (or converted)
  LONG currentLat;
  int readPhase;                           // read-position variant at scale 2

  /* Point list (points/). */
  WCHAR rcmPath[PATH_FIELD_UNITS];         // custom information file chosen last

  /* Proximity alarm (alarm/). */
  LONG lastDistance[LAST_DISTANCE_COUNT];  // per list row; cleared by every load
  LONG alertIndex;
  LONG alertStyle;                         // also written by the banner
  LONG alertCountdown;                     // also written by the banner
  WCHAR alertText[ALERT_TEXT_UNITS];

  /* Key option (host_control/key_option). */
  HHOOK keyHook;
  RECT zoomBarRect;
  int zoomBarX;

  /* External power watch (host_control/power_watch). */
  int powerHistory[3];                     // oldest first

  /* Track log (tracklog/). */
  int trackLogEnabled;
  WCHAR trackLogName[PATH_FIELD_UNITS];
};

extern AppStateRecord AppState;

// Gives every field its start value (the state of a freshly started process).
void resetAppState(void);

#endif
