// drive.h - the driver that plays a scenario on Wine: the shared run state
// and the pieces of the program.
//   drive_main.cpp    entry, set-up (registry, host state), the timeline
//   drive_steps.cpp   the timeline's steps as Win32 input and host changes
//   drive_watch.cpp   what is observed: labels, boxes and the file dialog
//                     (answered as the scenario says), banners on screen
//   drive_banner.cpp  banner texts told apart by drawing the candidates
//   drive_events.cpp  the JSON Lines events
#ifndef VTALARM_WIN32_DRIVE_DRIVE_H
#define VTALARM_WIN32_DRIVE_DRIVE_H

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/win32_common.h"

using Json = nlohmann::json;

struct Answer {
  Json entry;
  bool used = false;
};

struct HostKnobs {
  LONG lon = 0, lat = 0;
  bool indicator = false, bottomBar = true, layoutB = false, zoomBar = true;
  RECT zoomRect{};
  int knobRow = -1;
  COLORREF knobColour = 0xFFFFFF;
  int closeDelayMs = 1000;
};

struct Drive {
  Json scenario;
  std::wstring toolPath, hostPath;   // Windows paths of the two programs
  std::wstring hostStatePath;
  ULONGLONG t0 = 0;                  // tick count at the tool's start
  DWORD toolPid = 0;
  HANDLE toolProcess = nullptr;
  HANDLE hostProcess = nullptr;      // a host the driver itself started
  std::vector<Answer> answers;
  HostKnobs host;
  std::vector<std::wstring> bannerTexts;  // the candidates
  std::wstring outFolder;
  std::wstring scenarioFolder;
  bool exiting = false;              // the end's exit question is answered Yes
};

extern Drive D;

// ---- drive_events.cpp ----
bool openEvents(const std::wstring& path);
// Writes an event line (event_line.h): the fields in their order.
void emit(const std::string& event, nlohmann::ordered_json fields);
double nowSeconds();
[[noreturn]] void fail(const std::string& message);
// A whole file's bytes; a file that cannot be read fails the run.
std::string readFile(const std::wstring& path);

// ---- drive_steps.cpp ----
void writeHostState();
void startHost();
void runStep(const std::string& name, const Json& value, const std::string& place);
// The AC line status the tool reads from now on (a `power` value).
void setPower(const Json& value, const std::string& place);
// Advances a drive in progress and shows a position that waits for its
// moment; called between polls.
void advanceDrives();
HWND toolMainWindow();

// ---- drive_watch.cpp ----
// One round of observation; answers boxes and dialogs that are due.
void watchOnce();
// The last texts seen, for the end.
void watchFinish();
// When the coordinate label last changed (seconds of the run), 0: never.
double lastCoordChange();

// ---- drive_banner.cpp ----
struct BannerSeen {
  bool present = false;
  std::vector<DWORD> pixels;  // the banner's rectangle as captured
};
RECT bannerRect(int style);
BannerSeen captureBanner(int style);
// The candidate that draws what was captured, or "?" when none does.
std::wstring tellBannerText(int style, const BannerSeen& seen);
// Saves the whole screen as a 24-bit BMP.
bool saveScreen(const std::wstring& path);

#endif
