// startup.cpp - the program entry: single instance, scale, storage-card
// folder, settings files, newest host executable and its edition, log
// folder, window class, main window, the initial open step, the option
// file and the message loop, in that order.
//
// Choices made where the host or the user may leave things unusual:
//   - Registry texts are read with a data limit of 255 bytes. A value that
//     is not a string, is empty, or does not fit that limit counts as
//     missing; every text read is terminated inside its field.
//   - MNAMV8 missing, or holding no backslash (no folder to take): the log
//     folder is the tool's own folder with a final backslash, so track logs
//     land beside the tool and the folder label names a folder that exists.
//     mappath.txt still replaces it.
//   - A settings file whose first line is empty (or an empty file) gives no
//     value: the field it would replace keeps its value.
//   - A first line longer than 255 units is cut to its first 255 units (the
//     line read reads no more); a vta.txt line longer than that is read to
//     its end, so its rest is never taken for the next line.
//   - A vta.txt with fewer than four lines: a line that is not there changes
//     nothing.
//   - The settings files are read in text mode: code page 932 unless a
//     byte-order mark says UTF-8 or UTF-16, a carriage return before a line
//     feed dropped.
//   - The main window cannot be created: the entry returns 0 at once,
//     without the file dialog or a message loop that no window could end.
//   - The mutex cannot be created at all: the tool runs on without the
//     single-instance guard rather than refusing to start.
#include "app/startup.h"

#include <stdio.h>
#include <string.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "host/host_ids.h"
#include "points/point_file.h"
#include "resources/resource.h"

// A settings file's path: the tool's folder and the file name.
#define SETTINGS_PATH_UNITS (MAX_PATH + 16)
// A host candidate: a card name of up to 255 units and the fixed parts.
#define HOST_CANDIDATE_UNITS (TEXT_FIELD_UNITS + 64)

// Reads a string value of an open key into field (TEXT_FIELD_UNITS units).
// Gives 1 when a non-empty string was read; field is unchanged otherwise.
static int readRegistryText(HKEY key, LPCWSTR name, LPWSTR field) {
  WCHAR data[TEXT_FIELD_UNITS];
  memset(data, 0, sizeof(data));
  DWORD type = REG_NONE;
  DWORD size = REGISTRY_TEXT_LIMIT_BYTES;
  if (RegQueryValueExW(key, name, NULL, &type, (LPBYTE)data, &size) != ERROR_SUCCESS) return 0;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
  // The stored text need not carry its terminator; 255 bytes are at most
  // 127 units, so the cut always lies inside the buffer.
  data[size / sizeof(WCHAR)] = 0;
  if (data[0] == 0) return 0;
  wcscpy(field, data);
  return 1;
}

void findCardFolder(void) {
  wcscpy(AppState.cardName, CARD_NAME_UNKNOWN);
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SDMEMORY_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    readRegistryText(key, SDMEMORY_FOLDER_VALUE, AppState.cardName);
    RegCloseKey(key);
  }
  WCHAR folder[TEXT_FIELD_UNITS + 1];
  wsprintfW(folder, TEXT("\\%s"), AppState.cardName);
  if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) wcscpy(AppState.cardName, CARD_NAME_INTERNAL);
}

// True when a file search for exactly this path finds a file.
static int hostCandidateFound(LPCWSTR path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

// Takes a counting candidate of a higher version than the best so far.
static void considerHostCandidate(LPCWSTR path, int version, int* best) {
  if (version <= *best || (int)wcslen(path) >= TEXT_FIELD_UNITS) return;
  if (!hostCandidateFound(path)) return;
  wcscpy(AppState.hostExePath, path);
  *best = version;
}

int findHostExecutable(void) {
  int best = 0;
  AppState.hostExePath[0] = 0;
  for (int version = HOST_VERSION_FIRST; version <= HOST_VERSION_LAST; ++version) {
    WCHAR candidate[HOST_CANDIDATE_UNITS];
    wsprintfW(candidate, HOST_CARD_EXE_FORMAT, AppState.cardName, version);
    considerHostCandidate(candidate, version, &best);
    wsprintfW(candidate, HOST_MAIN_EXE_FORMAT, version);
    considerHostCandidate(candidate, version, &best);
  }
  return best;
}

int findHostEdition(void) {
  HANDLE file = CreateFileW(AppState.hostExePath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    AppState.hostEdition = 0;
    return 0;
  }
  LONG size = (LONG)GetFileSize(file, NULL);
  CloseHandle(file);
  AppState.hostEdition = size > HOST_EDITION_SIZE_LIMIT ? 2 : 1;
  return AppState.hostEdition;
}

// The log folder when the host's registry gives none: the tool's own
// folder, with the final backslash every log folder is expected to have.
static void useExeFolderForLogs(void) {
  WCHAR folder[MAX_PATH];
  AppState.logFolder[0] = 0;
  if (!findExeFolder(folder, MAX_PATH) || (int)wcslen(folder) + 1 >= TEXT_FIELD_UNITS) return;
  wsprintfW(AppState.logFolder, TEXT("%s\\"), folder);
}

void readHostMapFolder(void) {
  WCHAR name[16];
  WCHAR value[TEXT_FIELD_UNITS];
  int found = 0;
  wsprintfW(name, HOST_MAP_VALUE_FORMAT, HOST_VALUE_NUMBER);
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, HOST_REGISTRY_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    found = readRegistryText(key, name, value);
    RegCloseKey(key);
  }
  WCHAR* slash = found ? wcsrchr(value, TEXT('\\')) : NULL;
  if (!slash) {
    useExeFolderForLogs();
    return;
  }
  // Up to and including the last backslash (at most 127 units), then "Map\".
  slash[1] = 0;
  wsprintfW(AppState.logFolder, TEXT("%s%s"), value, MAP_FOLDER_SUFFIX);
}

// The path of a settings file in the tool's folder; 0 when it cannot be made.
static int settingsFilePath(LPCWSTR fileName, LPWSTR path) {
  WCHAR folder[MAX_PATH];
  if (!findExeFolder(folder, MAX_PATH)) return 0;
  return joinFolderFile(path, SETTINGS_PATH_UNITS, folder, fileName);
}

static FILE* openSettingsFile(LPCWSTR fileName) {
  WCHAR path[SETTINGS_PATH_UNITS];
  if (!settingsFilePath(fileName, path)) return NULL;
  return _wfopen(path, TEXT("r"));
}

int readFirstLine(LPCWSTR fileName, LPWSTR value, int valueUnits) {
  FILE* file = openSettingsFile(fileName);
  if (!file) return 0;
  WCHAR line[TEXT_FIELD_UNITS];
  WCHAR* read = fgetws(line, TEXT_FIELD_UNITS, file);
  fclose(file);
  if (!read) return 0;
  WCHAR* lineFeed = wcschr(line, TEXT('\n'));
  if (lineFeed) *lineFeed = 0;
  if (line[0] == 0) return 0;
  copyText(value, valueUnits, line);
  return 1;
}

// Reads one line of the option file into line (at most units - 1 units of
// it) and skips the rest of a longer line. Gives 0 when no line is left.
static int readOptionLine(FILE* file, LPWSTR line, int units) {
  if (!fgetws(line, units, file)) return 0;
  WCHAR rest[TEXT_FIELD_UNITS];
  const WCHAR* chunk = line;
  while (!wcschr(chunk, TEXT('\n')) && fgetws(rest, TEXT_FIELD_UNITS, file)) chunk = rest;
  return 1;
}

void applyOptionFile(void) {
  // What each line switches off; line 2 is read and ignored.
  static const struct {
    int* option;
    UINT command;
  } LINES[OPTION_FILE_LINES] = {
      {&AppState.alarmSoundEnabled, IDM_ALARM_SOUND},
      {NULL, 0},
      {&AppState.keyOptionEnabled, IDM_KEY_OPTION},
      {&AppState.powerOptionEnabled, IDM_POWER_OPTION},
  };
  FILE* file = openSettingsFile(OPTION_FILE);
  if (!file) return;
  for (int i = 0; i < OPTION_FILE_LINES; ++i) {
    WCHAR line[TEXT_FIELD_UNITS];
    if (!readOptionLine(file, line, TEXT_FIELD_UNITS)) break;
    if (!LINES[i].option || _wtol(line) != 0) continue;
    *LINES[i].option = 0;
    CheckMenuItem(AppState.menuHandle, LINES[i].command, MF_BYCOMMAND | MF_UNCHECKED);
  }
  fclose(file);
}

// Registers the main window's class; 0 when the system refuses it.
static ATOM registerMainClass(HINSTANCE instance) {
  WNDCLASSW windowClass;
  memset(&windowClass, 0, sizeof(windowClass));
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(NULL, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  windowClass.lpszClassName = APP_WINDOW_CLASS;
  return RegisterClassW(&windowClass);
}

#if defined(_WIN32) && !defined(UNDER_CE)
// Desktop Windows names the wide-text GUI entry wWinMain; the platform's
// own entry is WinMain with the same wide-text arguments.
#define WinMain wWinMain
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  (void)commandLine;  // not used

  // 1. Single instance: a running copy is brought forward. The mutex is
  // held until the process ends.
  CreateMutexW(NULL, TRUE, APP_CAPTION);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    HWND running = FindWindowW(NULL, APP_CAPTION);
    if (running) SetForegroundWindow(running);
    return 0;
  }

  // 2. Scale.
  AppState.scale = GetSystemMetrics(SM_CXSCREEN) < SCALE_WIDTH_THRESHOLD ? 1 : 2;
  // 3. Storage-card folder.
  findCardFolder();
  // 4 and 5. The tool's folder (taken afresh wherever a file beside the
  // tool is needed) and the card name file.
  WCHAR value[TEXT_FIELD_UNITS];
  if (readFirstLine(CARD_NAME_FILE, value, TEXT_FIELD_UNITS)) wcscpy(AppState.cardName, value);
  // 6 and 7. Host executable and edition.
  findHostExecutable();
  findHostEdition();
  // 8 and 9. Log folder from the host, then the map path file.
  readHostMapFolder();
  if (readFirstLine(MAP_PATH_FILE, value, TEXT_FIELD_UNITS)) wcscpy(AppState.logFolder, value);

  // 10. Window class.
  if (!previous && !registerMainClass(instance)) return 0;
  // 11. Instance.
  AppState.appInstance = instance;
  // 12. Main window; its creation builds the controls, the menu bar and
  // the monitor timer.
  HWND window = CreateWindowExW(0, APP_WINDOW_CLASS, APP_CAPTION, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, instance, NULL);
  if (!window) return 0;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  // 13. Initial open step.
  openPointFile();
  // 14. Option file.
  applyOptionFile();

  // 15. Message loop, until the teardown posts the quit message.
  MSG message;
  for (;;) {
    BOOL result = GetMessageW(&message, NULL, 0, 0);
    if (result == 0) break;
    if (result == -1) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
