// device.h - the simulated Pocket PC's shared state: clock, scheduler,
// processes and their threads, windows, timers, kernel objects, the event
// log and fault injection. Every platform call of winapi/ is implemented in
// one of device/'s modules on top of this record; the modules reach it with
// dev::device(), and keep their own state in it by type (Device::state).
//
// The device is single-threaded and deterministic. Exactly one program runs
// its own code at a time: a "native" program (the tool, a test program)
// runs its entry point on the caller's stack and blocks in GetMessageW,
// Sleep or a modal loop; while it blocks the device runs the world: scheduled
// actions (scenario steps, answers to boxes, the stand-in host's work) and
// the messages of "reactive" programs, whose window procedures the device
// calls directly. The clock only moves while a native program waits.
#ifndef VTALARM_DEVICE_CORE_DEVICE_H
#define VTALARM_DEVICE_CORE_DEVICE_H

#include <windows.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "wtext.h"

namespace dev {

using Json = nlohmann::ordered_json;

// Thrown out of a waiting platform call to stop the run: the device was
// halted by the runner, ran past its time limit, or had nothing left to do.
struct DeviceHalt {
  std::string reason;
};

struct Process;
struct Window;

using ProgramEntry = int (*)(HINSTANCE, HINSTANCE, LPWSTR, int);

// A program the device can start, found by the file name of the executable.
struct Program {
  std::string name;                                      // for events and the timeline
  std::function<bool(const std::u16string& fileName)> matches;  // file name without folder
  ProgramEntry entry = nullptr;                          // native: runs on the starter's stack
  std::function<void(Process&)> start;                   // reactive: sets up windows, returns
  const void* resources = nullptr;                       // the module's resource table, if any
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

// A process and its one thread.
struct Process {
  DWORD pid = 0;
  std::string name;
  std::u16string exePath;
  std::u16string commandLine;
  const Program* program = nullptr;
  bool native = false;
  bool running = true;
  int exitCode = 0;
  HINSTANCE instance = nullptr;
  DWORD lastError = 0;
  // Thread state.
  std::deque<MSG> posted;
  // Work that must run on this thread when it next takes messages: messages
  // sent from other processes, low-level hook calls.
  std::deque<std::function<void()>> threadCalls;
  bool quitPosted = false;
  int quitCode = 0;
  bool deliveryScheduled = false;  // reactive: a delivery action is pending
  HWND focus = nullptr;
  HWND active = nullptr;           // the thread's active window
  WCHAR* tokenNext = nullptr;      // wcstok's hidden position
  int modalDepth = 0;
  std::shared_ptr<void> programState;  // a reactive program's own data
};

struct WindowClass {
  WNDCLASSW cls{};
  std::u16string name;
  std::u16string menuName;
  DWORD pid = 0;  // 0: a system class
};

struct Window {
  HWND handle = nullptr;
  std::u16string className;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // owned top-level windows (boxes, dialogs)
  DWORD pid = 0;
  RECT rect{};            // top-level: screen; child: parent's client coordinates
  WNDPROC proc = nullptr;
  WNDPROC classProc = nullptr;
  LONG userData = 0;
  int id = 0;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  bool visible = false;
  bool enabled = true;
  bool destroyed = false;
  bool invalid = false;  // needs WM_PAINT
  bool erase = false;    // WM_PAINT must erase the background first
  std::shared_ptr<void> controlState;  // the data of a system control
  const void* controlKind = nullptr;   // which control's record controlState is
};

struct Action {
  uint64_t at = 0;
  uint64_t seq = 0;
  bool first = false;  // runs before the others due at the same time
  DWORD pid = 0;  // process on whose behalf it runs; 0 is the world
  std::string label;
  std::function<void()> fn;
};

// Kernel objects reached through HANDLE values.
struct KernelObject {
  enum class Kind { Mutex, File, Find, Process, Thread };
  explicit KernelObject(Kind k = Kind::File) : kind(k) {}
  Kind kind;
  std::u16string name;                 // mutex name, file path
  std::filesystem::path hostPath;      // file: where it lies on Linux
  std::vector<std::u16string> found;   // find: remaining matches
  DWORD pid = 0;                       // process / thread
  uint64_t position = 0;
  std::shared_ptr<void> data;          // a module's own data; freed on close
};

struct DeviceConfig {
  int screenWidth = 240;
  int screenHeight = 320;
  // Bits per pixel of the frame buffer: 16 (5-6-5, the handhelds' own) or
  // 24. At 16 every stored colour loses the low bits of each channel.
  int screenDepth = 16;
  std::filesystem::path root;      // the device root folder on Linux
  std::string localTime = "2009-12-18T10:30:00";  // ISO date-time at t = 0
  uint64_t timeLimitMs = 24ull * 3600 * 1000;     // no run goes past this
};

class Device {
 public:
  explicit Device(DeviceConfig config);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  DeviceConfig config;

  // ---- clock and scheduler ----
  uint64_t now() const { return now_; }  // milliseconds of device time
  // Moves the clock forward to t; a time before now leaves it. This is the
  // one place device time moves: a t past the time limit stops the clock at
  // the limit, halts the run and throws DeviceHalt.
  void advanceTo(uint64_t t);
  uint64_t schedule(uint64_t at, DWORD pid, std::string label, std::function<void()> fn);
  // The same, but the action runs before every other action due at the same
  // time, whenever that one was scheduled (the world acting at the very
  // start of a millisecond, as a run's timeline steps do).
  uint64_t scheduleFirst(uint64_t at, DWORD pid, std::string label, std::function<void()> fn);
  // Sequence numbers kept for actions scheduled later that must run in the
  // order of now (a chain of actions each scheduling the next): the first
  // of count, given to scheduleInSequence.
  uint64_t reserveSequence(uint64_t count);
  uint64_t scheduleInSequence(uint64_t at, uint64_t seq, DWORD pid, std::string label, std::function<void()> fn);
  std::optional<uint64_t> nextActionTime() const;
  bool runDueAction();  // runs one action due at or before now
  // Advance to the next thing due for the native process p (its timers, any
  // action); throws DeviceHalt when nothing is left or time runs out.
  void advance(Process& p);
  void halt(std::string reason);  // the next wait throws DeviceHalt
  std::optional<std::string> haltReason;

  // ---- processes ----
  std::vector<Program> programs;
  std::map<DWORD, std::unique_ptr<Process>> processes;
  Process* current = nullptr;  // whose code runs now; null: the world
  Process& currentProcess();   // the world acts as a process of its own
  Process* process(DWORD pid);
  const Program* findProgram(const std::u16string& exePath) const;
  // Starts a program found by exePath. A native program runs to the end of
  // its entry before this returns; a reactive one is set up and returns.
  // Gives the new process or null when no file or program matches.
  Process* startProcess(const std::u16string& exePath, const std::u16string& commandLine);
  void endProcess(Process& p, int exitCode);
  DWORD nextPid = 100;

  // ---- windows ----
  std::vector<WindowClass> classes;
  // Every window ever made, destroyed ones too (a handle is never reused).
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> zOrder;  // top-level windows, topmost first
  HWND foreground = nullptr;
  // Null for an unknown or destroyed window; constant time.
  Window* window(HWND h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v < FIRST_WINDOW || (v - FIRST_WINDOW) % WINDOW_STEP != 0) return windowOffGrid(h);
    return windowOnGrid(h);
  }
  // The same for a handle the device handed out (on its grid); null for any
  // other handle, whether a window has it or not. No call: the message
  // path's first look.
  Window* windowOnGrid(HWND h) const {
    uintptr_t slot = (reinterpret_cast<uintptr_t>(h) - FIRST_WINDOW) / WINDOW_STEP;
    if (reinterpret_cast<uintptr_t>(h) < FIRST_WINDOW || slot >= windowSlots_.size()) return nullptr;
    Window* w = windowSlots_[slot];
    return w && w->handle == h && !w->destroyed ? w : nullptr;
  }
  Window* addWindow(std::unique_ptr<Window> w);  // takes a new window with its handle set
  // Every window `windows` holds, in the same order (by handle), without
  // walking the map: the device hands out no handle off its grid.
  const std::vector<Window*>& windowsByHandle() const { return windowSlots_; }
  static constexpr uintptr_t FIRST_WINDOW = 0x10000, WINDOW_STEP = 0x10;
  uintptr_t nextWindow = FIRST_WINDOW;
  // Raised by every change to where windows lie and which lie in front of
  // which (a window made, moved, shown, hidden, raised or destroyed); the
  // graphics module keeps a device context's drawing area until it moves.
  uint64_t layoutVersion = 0;
  void layoutChanged() { ++layoutVersion; }

  // ---- timers ----
  std::vector<Timer> timers;

  // ---- kernel objects ----
  std::map<uintptr_t, KernelObject> objects;
  uintptr_t nextObject = 0x100;
  HANDLE addObject(KernelObject object);
  KernelObject* object(HANDLE h);

  // ---- events ----
  // Every event goes to the sinks as it happens; it is also kept in
  // `events` while keepEvents is set (tests look at them afterwards; a run
  // that streams its events turns it off, so memory does not grow with it).
  bool keepEvents = true;
  std::vector<Json> events;  // the kept events, in order
  std::vector<std::function<void(const Json&)>> eventSinks;
  // An event's identity: its number among all the device's events (the
  // sinks see eventCount - 1 for the one they are handed), and where it is
  // in `events`, if it was kept.
  struct EventId {
    uint64_t seq = 0;
    size_t kept = SIZE_MAX;
  };
  uint64_t eventCount = 0;
  EventId emit(const std::string& name, Json fields = Json::object());
  // Fills fields into an event emitted before (a box's answer once it is
  // given): into the kept event, and to the amend sinks, which see its seq.
  std::vector<std::function<void(uint64_t seq, const Json& fields)>> amendSinks;
  void amend(EventId id, const Json& fields);

  // ---- fault injection ----
  // Names are those of the table in fault_points.h. A call named here fails on the listed call numbers (1-based), or on
  // every call from failFrom on.
  struct Fault {
    std::vector<uint64_t> calls;
    uint64_t failFrom = 0;
    uint64_t count = 0;
  };
  std::map<std::string, Fault> faults;
  bool shouldFail(const std::string& call);

  // ---- the subsystems' own states ----
  // Each subsystem keeps its state in a type of its own and reaches it with
  // state<T>(): made empty on first use, one per device, destroyed with the
  // device (latest made first). The type is the key: two subsystems cannot
  // share or mistake a slot, and a lookup is an index, not a search.
  template <class T>
  T& state() {
    size_t slot = stateSlot<T>();
    if (slot >= states_.size()) states_.resize(slot + 1);
    std::unique_ptr<StateBox>& box = states_[slot];
    if (!box) {
      box = std::make_unique<StateOf<T>>();
      stateOrder_.push_back(slot);
    }
    return static_cast<StateOf<T>&>(*box).value;
  }

 private:
  struct StateBox {
    virtual ~StateBox() = default;
  };
  template <class T>
  struct StateOf final : StateBox {
    T value{};
  };
  static size_t newStateSlot();
  template <class T>
  static size_t stateSlot() {
    static const size_t slot = newStateSlot();
    return slot;
  }
  std::vector<std::unique_ptr<StateBox>> states_;
  std::vector<size_t> stateOrder_;  // slots in the order their states were made

  uint64_t now_ = 0;
  struct ActionOrder {
    bool operator()(const Action& a, const Action& b) const {
      if (a.at != b.at) return a.at > b.at;
      if (a.first != b.first) return b.first;
      return a.seq > b.seq;
    }
  };
  // A heap by ActionOrder (as a priority queue keeps it): the action to run
  // next at the front, taken out by moving, not copying.
  std::vector<Action> actions_;
  void pushAction(Action a);
  uint64_t seq_ = 0;
  uint64_t stuckAt_ = 0;     // the time at which the last actions ran
  uint64_t stuckCount_ = 0;  // actions run at that time
  Process world_;
  std::vector<Window*> windowSlots_;  // by (handle - FIRST_WINDOW) / WINDOW_STEP
  Window* windowOffGrid(HWND h);      // a handle off that grid, looked up by number
};

// The device the platform calls act on; set while a Device exists. Every
// platform call starts here, so the look-up is inline.
namespace detail {
extern Device* g_device;
[[noreturn]] void noDevice();
}  // namespace detail
inline Device& device() {
  if (!detail::g_device) detail::noDevice();
  return *detail::g_device;
}
inline bool hasDevice() { return detail::g_device != nullptr; }

// Runs fn with `p` as the current process, restoring the previous one.
template <class F>
auto asProcess(Process* p, F&& fn) {
  Device& d = device();
  Process* saved = d.current;
  d.current = p;
  struct Restore {
    Device& d;
    Process* saved;
    ~Restore() { d.current = saved; }
  } restore{d, saved};
  return fn();
}

// Handle <-> number helpers.
inline uintptr_t handleValue(const void* h) { return reinterpret_cast<uintptr_t>(h); }
template <class H>
H makeHandle(uintptr_t v) {
  return reinterpret_cast<H>(v);
}

// The platform's text rules (UTF-8 <-> UTF-16, the fold of names) are the
// text module's (wtext.h); the device speaks them under these names.
using wtext::foldCase;
using wtext::sameName;
using wtext::toU16;
using wtext::utf16;
using wtext::utf8;

}  // namespace dev

#endif
