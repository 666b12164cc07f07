// tool_rows.cpp - the tool's own reader on a scratch device, and the
// judgement of a points file.
#include "points/tool_rows.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/app_state.h"
#include "controls/controls.h"
#include "core/device.h"
#include "files/input_file.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "files/file_kind.h"
#include "points/point_file.h"

namespace sim {

namespace {

constexpr const char16_t* READER_EXE = u"\\Windows\\vtapoints.exe";
constexpr const char16_t* POINTS_DEVICE_PATH = u"\\My Documents\\points.rcm";

std::vector<std::u16string> g_rows;

// Runs the tool's reader on the file as the device holds it.
int WINAPI readerEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  resetAppState();
  HWND list = CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_POPUP, 0, 0, 240, 200, nullptr, nullptr, nullptr,
                              nullptr);
  if (!list) return 1;
  AppState.pointList = list;
  wsprintfW(AppState.rcmPath, u"%s", POINTS_DEVICE_PATH);
  loadPointFile();
  g_rows = dev::listRows(list);
  DestroyWindow(list);
  return 0;
}

// A temporary folder for the device, removed with the object.
class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-points-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempRoot() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

// The first bytes of what was read, for telling the file's kind.
constexpr size_t HEAD_BYTES = 4096;

std::vector<std::string> toolPointRows(const std::filesystem::path& file, const std::string& name,
                                       std::string* head) {
  CheckedInputFile checked;
  try {
    checked = checkInputFile(file, MAX_COPIED_FILE_BYTES, "custom information file", HEAD_BYTES);
  } catch (const InputFileError& e) {
    throw PointsReadError(name + ": " + e.problem);
  }
  TempRoot root;
  if (root.path().empty()) throw PointsReadError("cannot make a temporary folder for the device");
  try {
    dev::DeviceConfig config;
    config.root = root.path();
    dev::Device device(config);
    dev::writeDeviceFile(READER_EXE, "MZ");
    dev::makeDeviceFolder(u"\\My Documents");
    // Linked, not copied: the reader only reads it.
    dev::linkDeviceFile(POINTS_DEVICE_PATH, checked.resolved);
    if (head) *head = std::move(checked.head);
    dev::Program reader;
    reader.name = "points reader";
    reader.matches = [](const std::u16string& n) { return dev::sameName(n, u"vtapoints.exe"); };
    reader.entry = readerEntry;
    dev::installProgram(reader);
    g_rows.clear();
    if (dev::runProgram(READER_EXE) != 0) throw PointsReadError(name + ": the reader could not run");
  } catch (const dev::DeviceHalt& halt) {
    throw PointsReadError(name + ": the device halted: " + halt.reason);
  } catch (const PointsReadError&) {
    throw;
  } catch (const std::exception& e) {
    throw PointsReadError(name + ": " + e.what());
  }
  std::vector<std::string> rows;
  rows.reserve(g_rows.size());
  for (const std::u16string& row : g_rows) rows.push_back(dev::utf8(row));
  g_rows.clear();
  return rows;
}

PointsFileCheck checkPointsFile(const std::filesystem::path& file, const std::string& name) {
  PointsFileCheck check;
  std::string head;
  try {
    check.rows = toolPointRows(file, name, &head);
  } catch (const PointsReadError& e) {
    check.problem = e.what();
    return check;
  }
  // Text of any kind cannot hold a record (a header has 13 zero bytes), so
  // a text file that somehow gave rows is left to them; a compressed file
  // or an image is refused even when a record shape turned up in it.
  std::optional<FileKind> kind = recognisedFileKind(head);
  if (kind && kind->text == "an empty file") {
    check.problem = name + ": the file is empty, so it holds no points";
  } else if (kind && (check.rows.empty() || !kind->plainText)) {
    check.problem = name + ": this is " + kind->text + ", not a custom information file (.rcm)";
    if (kind->text == "a GPX file" || kind->text == "a CSV file")
      check.problem += "; make one from its waypoints with `vtalarm-sim make-points`";
  } else if (check.rows.empty()) {
    check.problem = name + ": no points: the tool finds no point record in the file";
  }
  if (!check.problem.empty()) return check;
  if (check.rows.size() > WATCHED_POINTS) {
    size_t unwatched = check.rows.size() - WATCHED_POINTS;
    check.warning = name + ": " + std::to_string(check.rows.size()) + " points; the tool watches only the first " +
                    std::to_string(WATCHED_POINTS) + ", so the last " + std::to_string(unwatched) +
                    (unwatched == 1 ? " is" : " are") + " never alerted";
  }
  return check;
}

}  // namespace sim
