// host_setup.cpp - the stand-in host's part in a run: configuration, the
// choice of its executable and its start.
//
// The executable: a scenario that lists host executables (files named
// VontraD<n>.exe, any case) runs the host from the one with the highest n,
// the first of them when several share it, so that the host the tool finds
// as the newest is the one that runs. A scenario that lists none but wants
// the host running gets "\Program Files\Tessarine\VontraD10.exe" of 600,000
// bytes (the large edition), written before the tool starts (or when a
// `host` step first starts the host); it is a real file the tool then finds
// like any other.
#include "run/host_setup.h"

#include <filesystem>
#include <stdexcept>

#include "core/device.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "programs/host/host.h"
#include "programs/host/host_contract.h"

namespace sim {

namespace {

std::u16string fileNameOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void writeDefaultExecutable() {
  std::u16string path = std::u16string(hostcontract::DEFAULT_EXE);
  if (dev::deviceFileExists(path)) return;
  dev::writeDeviceFile(path, "");
  if (std::optional<std::filesystem::path> file = dev::hostPath(path))
    std::filesystem::resize_file(*file, DEFAULT_HOST_EXE_SIZE);
}

}  // namespace

std::u16string hostExecutable(const Scenario& scenario) {
  std::u16string best;
  uint64_t bestVersion = 0;
  for (const FileEntry& f : scenario.device.files) {
    std::u16string path = dev::utf16(f.path);
    std::u16string name = fileNameOf(path);
    if (!host::isHostFileName(name)) continue;
    uint64_t version = hostcontract::hostFileVersion(name.c_str(), name.size());
    if (best.empty() || version > bestVersion) {
      best = path;
      bestVersion = version;
    }
  }
  return best.empty() ? std::u16string(hostcontract::DEFAULT_EXE) : best;
}

void startHostProgram(const Scenario& scenario) {
  host::HostState& s = host::hostState();
  dev::Process* running = dev::device().process(s.pid);
  if (running && running->running) return;
  std::u16string exe = hostExecutable(scenario);
  if (exe == hostcontract::DEFAULT_EXE) writeDefaultExecutable();
  dev::device().emit("hostStart", {{"exe", dev::utf8(exe)}});
  dev::runProgram(exe);
}

void endHostProgram() {
  host::HostState& s = host::hostState();
  dev::Device& d = dev::device();
  dev::Process* p = d.process(s.pid);
  if (p && p->running) d.endProcess(*p, 0);
  s.pid = 0;
  s.mainWindow = nullptr;
}

void setUpHost(const Scenario& scenario) {
  if (scenario.host.is_object()) host::configureHost(scenario.host);
  bool running = scenario.host.is_object() && scenario.host.value("running", false);
  if (!running) return;
  // Written now, so that the tool's search at its start finds it.
  if (hostExecutable(scenario) == hostcontract::DEFAULT_EXE) writeDefaultExecutable();
  const Scenario* s = &scenario;
  dev::device().schedule(0, 0, "host start", [s] { startHostProgram(*s); });
}

}  // namespace sim
