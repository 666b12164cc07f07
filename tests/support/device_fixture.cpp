// device_fixture.cpp - the per-test device and native test programs.
#include "device_fixture.h"

#include <atomic>
#include <map>
#include <fstream>
#include <random>

#include "kernel/processes.h"

namespace testsupport {

TempDir::TempDir() {
  // The counter, shared by the whole process, keeps two folders apart even if the random number
  // repeats.
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("vtalarm-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failure there instead of throwing, which would end
  // the process from inside a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void DeviceFixture::makeDevice(int width, int height, int depth) {
  // The old device goes first, because its root is the folder that the next line replaces and so
  // deletes; TearDown keeps the same order.
  device_.reset();
  root_ = std::make_unique<TempDir>();
  dev::DeviceConfig config;
  config.screenWidth = width;
  config.screenHeight = height;
  config.screenDepth = depth;
  config.root = root_->path();
  device_ = std::make_unique<dev::Device>(config);
}

void DeviceFixture::TearDown() {
  device_.reset();
  root_.reset();
}

namespace {
// Bodies by program name; the entry finds its own through its process.
std::map<std::string, std::function<int()>>& bodies() {
  static std::map<std::string, std::function<int()>> b;
  return b;
}
int WINAPI testEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  // A plain function pointer cannot carry captures, so the body is looked up by program name;
  // runNative must have stored it first.
  return bodies()[dev::device().currentProcess().program->name]();
}
}  // namespace

int DeviceFixture::runNative(std::function<int()> body, const std::u16string& name) {
  std::u16string file = name.empty() ? u"test" + dev::utf16(std::to_string(++programs_)) + u".exe" : name;
  dev::Program program;
  // This name is the key into bodies(), which outlives the device. The counter also rises here, so
  // two unnamed runs give test1.exe#address#2 and test3.exe#address#4, and a file name used twice
  // on one device keeps separate bodies.
  program.name = dev::utf8(file) + "#" + std::to_string(reinterpret_cast<uintptr_t>(device_.get())) + "#" +
                 std::to_string(++programs_);
  bodies()[program.name] = std::move(body);
  program.matches = [file](const std::u16string& f) { return dev::sameName(f, file); };
  program.entry = testEntry;
  dev::installProgram(program);
  std::filesystem::create_directories(root() / "Windows");
  std::ofstream(root() / "Windows" / dev::utf8(file)) << "MZ";
  return dev::runProgram(u"\\Windows\\" + file);
}

std::vector<dev::Json> DeviceFixture::eventsNamed(const std::string& name) const {
  std::vector<dev::Json> out;
  for (const auto& e : device_->events)
    if (e["event"] == name) out.push_back(e);
  return out;
}

}  // namespace testsupport
