// track_log.cpp - the CSV track log: switching it on (a new file named
// after the local time, announced in a box) and off, and appending one
// line per successful tick while the host's indicator is lit.
//
// The file is opened in text mode for appending, once per line, so that a
// storage card removed and put back, or a folder that appears later, gets
// the next lines; a line that cannot be written is dropped silently and
// the log stays on. Text mode writes the device's ANSI code page (932) and
// turns each line feed into a carriage return and line feed: the form a
// spreadsheet or text editor on a Japanese PC reads as CSV without being
// told an encoding. The lines hold ASCII characters only, so the bytes are
// plain ASCII with CRLF line ends, and no byte-order mark is written.
#include "tracklog/track_log.h"

#include <stdio.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "resources/resource.h"

#define TRACK_LOG_NAME_FORMAT TEXT("%02d%02d%02d_%02d%02d%02d.CSV")
#define TRACK_LOG_NOTICE_FORMAT TEXT("軌跡ログ書き込みを実行します\nログファイル名:\n%s")
#define TRACK_LOG_PATH_FORMAT TEXT("%s%s")
#define TRACK_LOG_LINE_FORMAT TEXT("%02d/%02d/%02d,%02d:%02d:%02d,-,-,%d,%d\n")
#define TRACK_LOG_YEAR_BASE 2000
#define TRACK_LOG_NOTICE_UNITS (64 + PATH_FIELD_UNITS)
#define TRACK_LOG_PATH_UNITS (TEXT_FIELD_UNITS + PATH_FIELD_UNITS)

void toggleTrackLog(void) {
  if (AppState.trackLogEnabled == 0) {
    SYSTEMTIME now;
    WCHAR notice[TRACK_LOG_NOTICE_UNITS];
    GetLocalTime(&now);
    wsprintfW(AppState.trackLogName, TRACK_LOG_NAME_FORMAT, now.wYear - TRACK_LOG_YEAR_BASE, now.wMonth, now.wDay,
              now.wHour, now.wMinute, now.wSecond);
    wsprintfW(notice, TRACK_LOG_NOTICE_FORMAT, AppState.trackLogName);
    // Ticks go on while the box is open; no line is written until it closes.
    MessageBoxW(AppState.mainWindow, notice, APP_CAPTION, MB_OK);
    AppState.trackLogEnabled = 1;
    CheckMenuItem(AppState.menuHandle, IDM_TRACK_LOG, MF_BYCOMMAND | MF_CHECKED);
  } else {
    AppState.trackLogEnabled = 0;
    CheckMenuItem(AppState.menuHandle, IDM_TRACK_LOG, MF_BYCOMMAND | MF_UNCHECKED);
  }
}

void writeTrackLogLine(void) {
  WCHAR path[TRACK_LOG_PATH_UNITS];
  SYSTEMTIME now;
  wsprintfW(path, TRACK_LOG_PATH_FORMAT, AppState.logFolder, AppState.trackLogName);
  FILE* file = _wfopen(path, TEXT("a"));
  if (file == NULL) return;
  GetLocalTime(&now);
  fwprintf(file, TRACK_LOG_LINE_FORMAT, now.wYear - TRACK_LOG_YEAR_BASE, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, (int)AppState.currentLon, (int)AppState.currentLat);
  fclose(file);
}
