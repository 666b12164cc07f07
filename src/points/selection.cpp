// selection.cpp - the selected point: its coordinates in the coordinate
// label, the question that offers it to the host, and the hand-off itself:
// ending the running host, writing the destination into the host's
// registry and starting the host again centred on the point.
//
// Choices made here:
//   - Rows are split with splitPointRow (from the right), so empty names and
//     names holding commas keep their coordinates. A row that still does
//     not hold two numbers shows the no-selection text in the label and is
//     not offered (no question, the host is left alone).
//   - closeHost waits at most HOST_CLOSE_WAIT_STEPS times 1000 ms. When the
//     host's window is still there after that, the hand-off stops: nothing
//     is written and no second copy of the host is started while the first
//     one still runs.
//   - A question box that could not be shown (result 0) counts as Cancel:
//     the host is only ended on an answer of the user.
#include "points/selection.h"

#include <string.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "host/host_ids.h"
#include "points/point_row.h"

#define NO_SELECTION_TEXT TEXT("******,******")
#define COORD_TEXT_FORMAT TEXT("%s,%s")
#define POINT_QUESTION_FORMAT TEXT("選択地点を表示します\n\n%s\n%d\n%d\n\n目的地に設定しますか?\n")
#define QUESTION_UNITS 256
#define COMMAND_LINE_UNITS 256
#define VALUE_NAME_UNITS 16

#define HOST_CLOSE_POLL_MS 1000
#define HOST_CLOSE_WAIT_STEPS 10

#define START_MODE_POINT 0
#define START_MODE_DESTINATION 1
#define START_MODE_FILE_ONLY 2

// The selected row split into its fields; 0 when no row is selected
// (*selected is then negative) or the row cannot be read or split.
static int selectedPoint(PointFields* fields, int* selected) {
  WCHAR row[POINT_ROW_UNITS];
  *selected = (int)SendMessageW(AppState.pointList, LB_GETCURSEL, 0, 0);
  memset(fields, 0, sizeof(*fields));
  if (*selected < 0) return 0;
  if (readPointRow(AppState.pointList, *selected, row) < 0) return 0;
  return splitPointRow(row, fields);
}

void showSelectedCoordinates(void) {
  PointFields fields;
  int selected = 0;
  if (!selectedPoint(&fields, &selected)) {
    SetWindowTextW(AppState.coordLabel, NO_SELECTION_TEXT);
    return;
  }
  WCHAR text[POINT_ROW_UNITS];
  wsprintfW(text, COORD_TEXT_FORMAT, fields.lonText, fields.latText);
  SetWindowTextW(AppState.coordLabel, text);
}

void offerSelectedPoint(void) {
  PointFields fields;
  int selected = 0;
  if (!selectedPoint(&fields, &selected)) {
    if (selected < 0) startHost(0, 0, START_MODE_FILE_ONLY);
    return;
  }
  WCHAR question[QUESTION_UNITS];
  wsprintfW(question, POINT_QUESTION_FORMAT, fields.name, fields.lon, fields.lat);
  int answer = MessageBoxW(AppState.mainWindow, question, APP_CAPTION, MB_YESNOCANCEL);
  if (answer == IDCANCEL || answer == 0) return;
  closeHost();
  if (FindWindowW(HOST_MAIN_CLASS, NULL)) return;  // it did not end: leave it be
  startHost(fields.lon, fields.lat, answer == IDYES ? START_MODE_DESTINATION : START_MODE_POINT);
}

void closeHost(void) {
  HWND host = FindWindowW(HOST_MAIN_CLASS, NULL);
  if (!host) return;
  PostMessageW(host, WM_DESTROY, 0, 0);
  for (int step = 0; step < HOST_CLOSE_WAIT_STEPS && FindWindowW(HOST_MAIN_CLASS, NULL); ++step)
    Sleep(HOST_CLOSE_POLL_MS);
}

static void setDestinationValue(HKEY key, const WCHAR* format, LONG value) {
  WCHAR name[VALUE_NAME_UNITS];
  DWORD data = (DWORD)value;
  wsprintfW(name, format, HOST_VALUE_NUMBER);
  RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&data, sizeof(data));
}

void startHost(LONG longitude, LONG latitude, int mode) {
  LONG destLat = mode == START_MODE_DESTINATION ? latitude : 0;
  LONG destLon = mode == START_MODE_DESTINATION ? longitude : 0;
  HKEY key = NULL;
  // The key is only opened, never created; access rights are not used on
  // the device.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, HOST_REGISTRY_KEY, 0, 0, &key) == ERROR_SUCCESS) {
    setDestinationValue(key, HOST_DEST_LAT_FORMAT, destLat);
    setDestinationValue(key, HOST_DEST_LON_FORMAT, destLon);
    RegCloseKey(key);
  }
  WCHAR commandLine[COMMAND_LINE_UNITS];
  if (mode == START_MODE_FILE_ONLY)
    wsprintfW(commandLine, HOST_COMMAND_FILE_FORMAT, AppState.rcmPath);
  else
    wsprintfW(commandLine, HOST_COMMAND_POINT_FORMAT, AppState.rcmPath, longitude, latitude);
  STARTUPINFOW startup;
  PROCESS_INFORMATION started;
  memset(&startup, 0, sizeof(startup));
  memset(&started, 0, sizeof(started));
  startup.cb = sizeof(startup);  // 68 on the device
  if (CreateProcessW(AppState.hostExePath, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
  }
}
