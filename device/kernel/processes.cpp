// processes.cpp - the program table, process start and end, CreateProcessW,
// named mutexes, handles and last-error codes, the module file name.
#include "kernel/processes.h"

#include <algorithm>

#include "kernel/storage.h"
#include "user/window_manager.h"

namespace dev {

namespace {

// Cuts after the last separator of either kind: "\Windows\app.exe" gives "app.exe", and a path
// ending in a separator gives an empty name.
std::u16string fileNameOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A bare file name is looked for in \Windows, as the platform does.
std::u16string resolveApplication(const std::u16string& name) {
  if (name.find_first_of(u"\\/") != std::u16string::npos) return name;
  return u"\\Windows\\" + name;
}

// What the last CreateProcessW call was given as its start-up record.
struct StartupRecordWatch {
  DWORD size = 0;
};

DWORD& startupRecordSize() { return device().state<StartupRecordWatch>().size; }

// Spaces instances 0x10000 apart, so pid 1 gets 0x00410000 and pid 2 gets 0x00420000.
// GetModuleFileNameW finds a process by this value, so two processes must not share one.
HINSTANCE instanceFor(DWORD pid) { return makeHandle<HINSTANCE>(0x00400000u + pid * 0x10000u); }

}  // namespace

DWORD lastStartupRecordSize() { return startupRecordSize(); }

void installProgram(Program program) { device().programs.push_back(std::move(program)); }

const Program* Device::findProgram(const std::u16string& exePath) const {
  // Only the file name is matched, so a program is found in whatever directory its file lies.
  // Entries without a matcher are skipped.
  std::u16string name = fileNameOf(exePath);
  for (const Program& p : programs)
    if (p.matches && p.matches(name)) return &p;
  return nullptr;
}

Process* Device::startProcess(const std::u16string& exePath, const std::u16string& commandLine) {
  const Program* program = findProgram(exePath);
  // Both tests come before a pid is taken, so a failed start uses up no number and leaves no table
  // entry.
  if (!program || !deviceFileExists(exePath)) return nullptr;
  auto p = std::make_unique<Process>();
  p->pid = nextPid++;
  p->name = program->name;
  p->exePath = exePath;
  p->commandLine = commandLine;
  // Points into the program table rather than copying, so the entry must stay in place while the
  // process can still use it.
  p->program = program;
  p->native = program->entry != nullptr;
  p->instance = instanceFor(p->pid);
  // Taken before the move, which leaves p empty; the process table owns the object from then on.
  Process* raw = p.get();
  processes[raw->pid] = std::move(p);
  return raw;
}

void Device::endProcess(Process& p, int exitCode) {
  // A second end changes nothing: the first exit code stands and processExit is emitted once.
  if (!p.running) return;
  p.running = false;
  p.exitCode = exitCode;
  destroyProcessWindows(p.pid);
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Timer& t) {
                                // Also drops timers whose window can no longer be found, whichever
                                // process they came from.
                                Window* w = window(t.window);
                                return !w || w->pid == p.pid;
                              }),
               timers.end());
  // Its handles close with it; a named mutex goes when its last handle does.
  for (auto it = objects.begin(); it != objects.end();) {
    // Process and thread objects carry the pid of the process they refer to, not of the holder, so
    // they stay for whoever started it.
    if (it->second.pid == p.pid && it->second.kind != KernelObject::Kind::Process &&
        it->second.kind != KernelObject::Kind::Thread)
      it = objects.erase(it);
    else
      ++it;
  }
  p.posted.clear();
  p.threadCalls.clear();
  emit("processExit", {{"process", p.name}, {"code", exitCode}});
}

// Runs a native process's entry on this stack; a reactive one is set up.
static int launch(Process& p) {
  Device& d = device();
  // A reactive process is still running when this returns; only the native path below ends its
  // process here.
  if (!p.native) {
    asProcess(&p, [&] {
      if (p.program->start) p.program->start(p);
    });
    return 0;
  }
  std::u16string cmd = p.commandLine;
  // The entry takes a writable, terminated string, so it gets its own copy; an empty command line
  // still yields a valid pointer to a terminator.
  std::vector<WCHAR> cmdBuffer(cmd.begin(), cmd.end());
  cmdBuffer.push_back(0);
  int code = 0;
  try {
    code = asProcess(&p, [&] { return p.program->entry(p.instance, nullptr, cmdBuffer.data(), SW_SHOW); });
  } catch (...) {
    // Ends the process before passing the exception on. With nested CreateProcessW calls on one
    // stack, the innermost native process ends first, then its parents.
    d.endProcess(p, -1);
    throw;
  }
  d.endProcess(p, code);
  return code;
}

int runProgram(const std::u16string& exePath, const std::u16string& commandLine) {
  Process* p = device().startProcess(exePath, commandLine);
  // An entry may itself return -1, so that result alone does not prove that nothing started.
  if (!p) return -1;
  return launch(*p);
}

}  // namespace dev

using namespace dev;

// ---- handles and mutexes ----

BOOL CloseHandle(HANDLE handle) {
  Device& d = device();
  auto it = d.objects.find(handleValue(handle));
  if (it == d.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the table entry goes: closing a process handle does not end the process.
  d.objects.erase(it);
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  Device& d = device();
  if (d.shouldFail("CreateMutexW")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  KernelObject o{KernelObject::Kind::Mutex};
  o.name = toU16(name);
  o.pid = d.currentProcess().pid;
  bool exists = false;
  // Unnamed mutexes never match one another. The search must precede addObject, or the new mutex
  // would find itself.
  if (name && *name) {
    for (auto& [h, obj] : d.objects)
      if (obj.kind == KernelObject::Kind::Mutex && obj.name == o.name) exists = true;
  }
  HANDLE h = d.addObject(std::move(o));
  // An existing name still yields a new handle of its own; the last error is the caller's only
  // sign of the duplicate, so success must overwrite an older code.
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// ---- module file name ----

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  Device& d = device();
  const Process* owner = &d.currentProcess();
  if (module) {
    owner = nullptr;
    for (auto& [pid, p] : d.processes)
      if (p->instance == module) owner = p.get();
    if (!owner) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& path = owner->exePath;
  // Size 0 was refused above, so size - 1 cannot wrap. With size 5, a path of 12 characters is cut
  // to 4 plus terminator and returns 5; a path of 4 fits and returns 4.
  DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
  std::copy(path.begin(), path.begin() + n, fileName);
  fileName[n] = 0;
  if (n < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

// ---- processes ----

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  Device& d = device();
  std::u16string app = toU16(applicationName);
  std::u16string cmd = toU16(commandLine);
  Json fields = {{"application", utf8(app)}, {"commandLine", utf8(cmd)}};
  DWORD startupSize = startup ? startup->cb : 0;
  startupRecordSize() = startupSize;
  if (startup && startupSize != sizeof(STARTUPINFOW) && startupSize != PLATFORM_STARTUP_INFO_SIZE) {
    fields["ok"] = false;
    d.emit("process", fields);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Process* p = nullptr;
  if (!app.empty() && !d.shouldFail("CreateProcessW")) p = d.startProcess(resolveApplication(app), cmd);
  if (!p) {
    fields["ok"] = false;
    d.emit("process", fields);
    // A missing name or file gives ERROR_FILE_NOT_FOUND; a file that exists but matches no
    // program, or an injected failure on it, gives ERROR_BAD_FORMAT.
    SetLastError(app.empty() || !deviceFileExists(resolveApplication(app)) ? ERROR_FILE_NOT_FOUND
                                                                          : ERROR_BAD_FORMAT);
    return FALSE;
  }
  fields["ok"] = true;
  // Emitted before launch, so this event precedes those of the new program.
  d.emit("process", fields);
  // Must be filled before launch, which for a native program returns only after it has ended.
  if (info) {
    KernelObject po{KernelObject::Kind::Process};
    po.pid = p->pid;
    KernelObject to{KernelObject::Kind::Thread};
    to.pid = p->pid;
    info->hProcess = d.addObject(po);
    info->hThread = d.addObject(to);
    info->dwProcessId = p->pid;
    info->dwThreadId = p->pid;
  }
  // The exit code is dropped: the call succeeds once the process has started, whatever its entry
  // returns.
  launch(*p);
  return TRUE;
}
