// harness.cpp - see harness.h.
#include "harness.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_state.h"
#include "controls/controls.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "resources/resource.h"

namespace fuzzsupport {

namespace {

// The file name at the end of this path, the one makeDevice writes under Windows, the one its
// matcher compares and the one clearStorage spares have to stay the same.
constexpr const char16_t* PROGRAM_PATH = u"\\Windows\\fuzz.exe";
constexpr const char16_t* MAIN_CLASS = u"VTALM";

// The device and the folder that holds its storage; both go together.
struct Slot {
  // Empty until the first makeDevice. It outlives drop(), so each later device gets a new root
  // below the same folder.
  std::filesystem::path scratch;  // this process's folder; one root below it per device
  std::filesystem::path root;
  std::unique_ptr<dev::Device> device;
  dev::Process* program = nullptr;  // the native program the inputs run in
  int width = 0;
  int height = 0;
  int uses = 0;
  // The tool's windows, made once per device.
  HWND main = nullptr, list = nullptr, coord = nullptr, file = nullptr, folder = nullptr;

  // The device goes before the folder that holds its storage. The one Slot is a function-local
  // static, so this runs at a normal exit; std::abort skips it, and the folder then stays until a
  // later scratchFolder call finds its process gone.
  ~Slot() {
    drop();
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
  }

  // The program pointer and the window handles belong to the device, so they are forgotten
  // together with it. A null main is also what makes makeToolWindow create windows again on the
  // next device.
  void drop() {
    program = nullptr;
    main = list = coord = file = folder = nullptr;
    device.reset();
    if (!root.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
      root.clear();
    }
  }
};

Slot& slot() {
  static Slot s;
  return s;
}

// Never run: the program is started once and its inputs run as its own
// code (asProcess), so that its windows and handles stay from one input to
// the next instead of piling up in the device's tables.
int WINAPI programEntry(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// Builds a device from nothing: the old one is dropped, a numbered root is made (scratch/0, then
// scratch/1 for the next device), and the native program is installed and started. The Windows
// folder must exist before the executable is written, since std::ofstream creates no folders.
void makeDevice(Slot& s, int width, int height) {
  s.drop();
  static int made = 0;
  if (s.scratch.empty()) s.scratch = scratchFolder("vtalarm-fuzz");
  s.root = s.scratch / std::to_string(made++);
  std::filesystem::create_directories(s.root / "Windows");
  dev::DeviceConfig config;
  config.screenWidth = width;
  config.screenHeight = height;
  config.root = s.root;
  s.device = std::make_unique<dev::Device>(config);
  s.width = width;
  s.height = height;
  s.uses = 0;
  dev::Program program;
  program.name = "fuzz";
  program.matches = [](const std::u16string& file) { return dev::sameName(file, u"fuzz.exe"); };
  program.entry = programEntry;
  dev::installProgram(program);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before startProcess is given its path.
  std::ofstream(s.root / "Windows" / "fuzz.exe") << "MZ";
  s.program = s.device->startProcess(PROGRAM_PATH, u"");
}

}  // namespace

std::filesystem::path scratchFolder(const std::string& name) {
  std::error_code ec;
  // The folder being there is not enough: without write permission the temporary folder is taken
  // instead.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  std::string prefix = name + "-";
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    std::string pid = file.substr(prefix.size());
    // Only a purely numeric rest is taken as a process id. The prefix "vtalarm-fuzz-" also begins
    // "vtalarm-fuzz-run-123", whose rest "run-123" is passed over here, so one name's sweep leaves
    // the other name's folders alone.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it does not;
    // any other error, such as EPERM for another user's live process, keeps the folder.
    if (kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
  std::filesystem::path folder = base / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(folder, ec);
  return folder;
}

dev::Device& device(int width, int height) {
  Slot& s = slot();
  // The null test comes first because the last test reads the clock through the pointer. uses is
  // raised after this check, so a device serves at most DEVICE_USES calls and the next call
  // replaces it. References and handles from the old device end there.
  bool stale = !s.device || s.width != width || s.height != height || s.uses >= DEVICE_USES ||
               s.device->now() > s.device->config.timeLimitMs / 2;
  if (stale) makeDevice(s, width, height);
  ++s.uses;
  s.device->events.clear();
  return *s.device;
}

// Uses the program of the slot's current device, so device() has to be called first. Only
// DeviceHalt is turned into a message and an abort here.
void runAsProgram(const std::function<void()>& body) {
  try {
    dev::asProcess(slot().program, body);
  } catch (const dev::DeviceHalt& halt) {
    std::fprintf(stderr, "the device halted: %s\n", halt.reason.c_str());
    std::abort();
  }
}

// Needs the root that device() sets. Entries beside Windows are removed whole; Windows itself
// stays and is emptied one level down, because makeDevice creates it and fuzz.exe just once per
// device.
void clearStorage() {
  Slot& s = slot();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(s.root, ec)) {
    if (entry.path().filename() != "Windows") {
      std::filesystem::remove_all(entry.path(), ec);
      continue;
    }
    for (const auto& inner : std::filesystem::directory_iterator(entry.path(), ec))
      if (inner.path().filename() != "fuzz.exe") std::filesystem::remove_all(inner.path(), ec);
  }
}

// AppState is reset first, then filled, as a later reset would undo the handles. The handles kept
// in the slot decide the path: with a main window there, they are copied back into AppState and
// the contents restored; without one, the class is registered and the windows are created.
void makeToolWindow() {
  resetAppState();
  Slot& sl = slot();
  if (sl.main) {
    // A screen 240 pixels wide gives scale 1, one of 480 gives scale 2. The creation path below
    // uses the same rule, and the two must agree.
    AppState.scale = GetSystemMetrics(SM_CXSCREEN) < 480 ? 1 : 2;
    AppState.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    AppState.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    AppState.mainWindow = sl.main;
    AppState.pointList = sl.list;
    AppState.coordLabel = sl.coord;
    AppState.fileLabel = sl.file;
    AppState.folderLabel = sl.folder;
    // The controls live on from input to input, so the list is emptied and the labels get the
    // texts they were created with; otherwise one input's result would depend on those before it.
    SendMessageW(sl.list, LB_RESETCONTENT, 0, 0);
    SetWindowTextW(sl.coord, u"******,******");
    SetWindowTextW(sl.file, u"-");
    SetWindowTextW(sl.folder, u"");
    return;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = mainProc;
  wc.lpszClassName = MAIN_CLASS;
  RegisterClassW(&wc);
  int s = GetSystemMetrics(SM_CXSCREEN) < 480 ? 1 : 2;
  AppState.scale = s;
  AppState.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  AppState.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND main = CreateWindowExW(0, MAIN_CLASS, u"ヴォントラAlarm", WS_VISIBLE, 0, 26 * s, 240 * s, 268 * s, nullptr,
                              nullptr, nullptr, nullptr);
  AppState.mainWindow = main;
  AppState.pointList =
      CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 5 * s,
                      45 * s, 230 * s, 210 * s, main, (HMENU)(UINT_PTR)IDC_POINT_LIST, nullptr, nullptr);
  AppState.coordLabel = CreateWindowExW(0, dev::STATIC_CLASS, u"******,******", WS_CHILD | WS_VISIBLE | SS_RIGHT,
                                        80 * s, 45 * s, 150 * s, 20 * s, main, (HMENU)(UINT_PTR)IDC_COORD_LABEL,
                                        nullptr, nullptr);
  AppState.fileLabel = CreateWindowExW(0, dev::STATIC_CLASS, u"-", WS_CHILD | WS_VISIBLE, 5 * s, 10, 230 * s, 30 * s,
                                       main, (HMENU)(UINT_PTR)IDC_FILE_LABEL, nullptr, nullptr);
  AppState.folderLabel = CreateWindowExW(0, dev::STATIC_CLASS, u"", WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 252 * s,
                                         240 * s, 15 * s, main, (HMENU)(UINT_PTR)IDC_FOLDER_LABEL, nullptr, nullptr);
  // Kept outside AppState, which is reset at the start of every call, so that the next call finds
  // these windows again.
  sl.main = main;
  sl.list = AppState.pointList;
  sl.coord = AppState.coordLabel;
  sl.file = AppState.fileLabel;
  sl.folder = AppState.folderLabel;
}

void checkAppStateTexts() {
  struct Field {
    const char* name;
    const WCHAR* text;
    size_t units;
  };
  const Field fields[] = {
      {"cardName", AppState.cardName, TEXT_FIELD_UNITS},
      {"hostExePath", AppState.hostExePath, TEXT_FIELD_UNITS},
      {"logFolder", AppState.logFolder, TEXT_FIELD_UNITS},
      {"searchAppPath", AppState.searchAppPath, TEXT_FIELD_UNITS},
      {"rcmPath", AppState.rcmPath, PATH_FIELD_UNITS},
      {"alertText", AppState.alertText, ALERT_TEXT_UNITS},
      {"trackLogName", AppState.trackLogName, PATH_FIELD_UNITS},
  };
  for (const Field& f : fields) {
    // The bound is tested before the unit is read, so the scan stays inside the field. The longest
    // text that passes has units - 1 characters and its terminator; i reaching units means that no
    // zero was found.
    size_t i = 0;
    while (i < f.units && f.text[i] != 0) ++i;
    if (i == f.units) {
      std::fprintf(stderr, "AppState.%s has no terminator inside its %zu units\n", f.name, f.units);
      std::abort();
    }
  }
}

std::u16string unitsOf(const uint8_t* data, size_t size) {
  std::u16string text;
  text.reserve(size / 2);
  // Testing i + 1 < size, not i < size - 1, keeps size 0 from wrapping round. Five bytes give two
  // units; the bytes 0x41 0x30 give 0x3041.
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return text;
}

uint8_t InputReader::byte() { return at_ < size_ ? data_[at_++] : 0; }

// Input that runs out counts as zero bytes, as byte() gives them: with only 01 02 left the result
// is 0x00000201.
uint32_t InputReader::word() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
  return v;
}

}  // namespace fuzzsupport
