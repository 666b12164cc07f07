// steps_input.cpp - the user's taps and task switches on the tool:
//   `command`   a menu command number: the user taps the menu-bar button
//               with that command, or opens the drop-down and chooses the
//               item (a greyed item or an open box refuses it);
//   `select`    a list row index: the user taps that row of the tool's list;
//   `doubleTap` a list row index: the user double-taps that row;
//   `enter`     true: the user presses Enter (it goes to the program in
//               front, through the keyboard hooks); a row index: the user
//               taps that row first;
//   `foreground` "tool" or "host": the user switches to that program.
// Every input is the event `input` {"input", ...}; input the device
// refuses is the event `ignored` (see device/controls/controls.h). All of
// it reaches the tool through its message queue.
#include <windows.h>

#include "controls/controls.h"
#include "core/device.h"
#include "input/input.h"
#include "programs/host/host_contract.h"
#include "run/run.h"
#include "steps/steps.h"
#include "user/window_manager.h"

namespace sim {

namespace {

constexpr int64_t MAX_ROW = 100000;
constexpr int64_t MAX_COMMAND = 0xFFFF;

// The tool's windows: its main window (the first top-level window it made
// that no other window owns) and its first list box.
dev::Process* toolProcess(Run& run) {
  dev::Process* p = dev::device().process(run.startedPid);
  return p && p->running ? p : nullptr;
}

HWND toolMainWindow(Run& run) {
  dev::Process* p = toolProcess(run);
  if (!p) return nullptr;
  for (auto& [v, w] : dev::device().windows)
    if (!w->destroyed && w->pid == p->pid && !w->parent && !w->owner) return w->handle;
  return nullptr;
}

HWND toolList(Run& run) {
  dev::Process* p = toolProcess(run);
  if (!p) return nullptr;
  for (auto& [v, w] : dev::device().windows)
    if (!w->destroyed && w->pid == p->pid && dev::sameName(w->className, dev::LISTBOX_CLASS)) return w->handle;
  return nullptr;
}

void emitInput(const std::string& input, dev::Json fields) {
  dev::Json e = {{"input", input}};
  for (auto& [k, v] : fields.items()) e[k] = v;
  dev::device().emit("input", e);
}

void checkCommand(const Json& v, const std::string& place, Checker& c) { c.isInteger(v, place, 1, MAX_COMMAND); }

void runCommand(const Step& step, Run&) {
  UINT command = step.value.get<UINT>();
  emitInput("command", {{"command", command}});
  dev::chooseMenuItem(command);
}

void checkRow(const Json& v, const std::string& place, Checker& c) { c.isInteger(v, place, 0, MAX_ROW); }

bool tapRow(Run& run, const std::string& input, int row, bool doubleTap) {
  emitInput(input, {{"row", row}});
  HWND list = toolList(run);
  if (!list) {
    dev::device().emit("ignored", {{"input", input}, {"row", row}, {"reason", "the tool has no list"}});
    return false;
  }
  return dev::tapListRow(list, row, doubleTap);
}

void selectRow(const Step& step, Run& run) { tapRow(run, "select", step.value.get<int>(), false); }
void doubleTapRow(const Step& step, Run& run) { tapRow(run, "doubleTap", step.value.get<int>(), true); }

void checkEnter(const Json& v, const std::string& place, Checker& c) {
  if (v.is_boolean() && v.get<bool>()) return;
  if (v.is_number()) {
    c.isInteger(v, place, 0, MAX_ROW);
    return;
  }
  c.problem(place, "expected true or a list row index, got " + describeJson(v));
}

void pressKeyEnter(Run& run) {
  emitInput("enter", dev::Json::object());
  // A box in front takes Enter as its own answer, which the scripted
  // answers decide instead.
  HWND main = toolMainWindow(run);
  if (main && !IsWindowEnabled(main)) {
    dev::device().emit("ignored", {{"input", "enter"}, {"reason", "a modal box is open"}});
    return;
  }
  dev::injectKey(VK_RETURN, false);
  dev::injectKey(VK_RETURN, true);
}

// With a row, the key comes after the tool has taken the tap (which gives
// the list the focus): it is pressed in an action of its own at the same
// time, which runs once the tool waits again.
void pressEnter(const Step& step, Run& run) {
  if (!step.value.is_number()) {
    pressKeyEnter(run);
    return;
  }
  if (!tapRow(run, "select", step.value.get<int>(), false)) return;
  dev::Device& d = dev::device();
  d.schedule(d.now(), 0, step.place + ".enter", [&run] { pressKeyEnter(run); });
}

void checkForeground(const Json& v, const std::string& place, Checker& c) { c.isOneOf(v, place, {"tool", "host"}); }

void switchTo(const Step& step, Run& run) {
  std::string which = step.value.get<std::string>();
  emitInput("foreground", {{"program", which}});
  HWND target = which == "tool" ? toolMainWindow(run) : FindWindowW(hostcontract::MAIN_CLASS, nullptr);
  if (!target) {
    dev::device().emit("ignored", {{"input", "foreground"}, {"program", which}, {"reason", "the program is not running"}});
    return;
  }
  if (dev::Window* w = dev::device().window(target)) w->visible = true;
  dev::activateWindow(target);
}

}  // namespace

void addInputSteps(std::vector<StepKind>& table) {
  table.push_back({"command", checkCommand, runCommand});
  table.push_back({"select", checkRow, selectRow});
  table.push_back({"doubleTap", checkRow, doubleTapRow});
  table.push_back({"enter", checkEnter, pressEnter});
  table.push_back({"foreground", checkForeground, switchTo});
}

}  // namespace sim
