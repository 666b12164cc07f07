// points_command.cpp - `vtalarm-sim points FILE`: the rows the tool would
// put in its point list for a custom information file, one a line, UTF-8,
// exactly as they stand in the list. The file is read by the tool's own
// loadPointFile, run as a program on a fresh device whose storage holds a
// copy of the file, with a real list box; so the rows are the tool's.
// Exit 0 also when no row is found; 1 when the file cannot be opened.
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "app/app_state.h"
#include "cli/cli.h"
#include "controls/controls.h"
#include "core/device.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "points/point_file.h"

namespace sim {

namespace {

constexpr const char16_t* READER_EXE = u"\\Windows\\vtapoints.exe";
constexpr const char16_t* POINTS_DEVICE_PATH = u"\\My Documents\\points.rcm";

std::vector<std::u16string> g_rows;

// Runs the tool's reader on the device's copy of the file.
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

int pointsCommand(const std::string& file, CliStreams io) {
  std::filesystem::path source = std::filesystem::u8path(file);
  std::error_code ec;
  std::ifstream probe(source, std::ios::binary);
  if (!probe || std::filesystem::is_directory(source, ec)) {
    io.err << "vtalarm-sim: points " << file << ": cannot open the file\n";
    return EXIT_RUN_PROBLEM;
  }
  probe.close();
  TempRoot root;
  if (root.path().empty()) {
    io.err << "vtalarm-sim: cannot make a temporary folder for the device\n";
    return EXIT_RUN_PROBLEM;
  }
  try {
    dev::DeviceConfig config;
    config.root = root.path();
    dev::Device device(config);
    dev::writeDeviceFile(READER_EXE, "MZ");
    dev::makeDeviceFolder(u"\\My Documents");
    std::optional<std::filesystem::path> target = dev::hostPath(POINTS_DEVICE_PATH);
    if (!target || !std::filesystem::copy_file(source, *target, ec)) {
      io.err << "vtalarm-sim: points " << file << ": cannot open the file"
             << (ec ? ": " + ec.message() : std::string()) << '\n';
      return EXIT_RUN_PROBLEM;
    }
    dev::Program reader;
    reader.name = "points reader";
    reader.matches = [](const std::u16string& name) { return dev::sameName(name, u"vtapoints.exe"); };
    reader.entry = readerEntry;
    dev::installProgram(reader);
    g_rows.clear();
    if (dev::runProgram(READER_EXE) != 0) {
      io.err << "vtalarm-sim: points " << file << ": the reader could not run\n";
      return EXIT_RUN_PROBLEM;
    }
  } catch (const dev::DeviceHalt& halt) {
    io.err << "vtalarm-sim: points " << file << ": the device halted: " << halt.reason << '\n';
    return EXIT_RUN_PROBLEM;
  } catch (const std::exception& e) {
    io.err << "vtalarm-sim: points " << file << ": " << e.what() << '\n';
    return EXIT_RUN_PROBLEM;
  }
  for (const std::u16string& row : g_rows) io.out << dev::utf8(row) << '\n';
  io.out.flush();
  return EXIT_OK;
}

}  // namespace

void addPointsCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto file = std::make_shared<std::string>();
  CLI::App* points = app.add_subcommand("points", "print the point rows the tool reads from a custom information file");
  points->add_option("file", *file, "the custom information file (.rcm)")->required();
  points->callback([file, streams, &action] { action = [file, streams] { return pointsCommand(*file, streams); }; });
}

}  // namespace sim
