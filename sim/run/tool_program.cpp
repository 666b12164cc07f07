// tool_program.cpp - the tool as a program of the device: its entry point
// (WinMain of src/) started under the file name of toolPath, with the
// resources of src/resources/vtalarm.rc, and how the runner asks it to exit
// as a user would: its exit menu command (IDM_EXIT), whose question the
// scripted user answers Yes after a second.
#include "run/tool_program.h"

#include <memory>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window.h"
#include "controls/resources.h"
#include "core/device.h"
#include "kernel/processes.h"
#include "run/programs.h"
#include "resources/resource.h"
#include "run/run.h"
#include "user/modal.h"

namespace sim {

namespace {

constexpr UINT EXIT_COMMAND = IDM_EXIT;
constexpr const char16_t* TOOL_WINDOW_CLASS = APP_WINDOW_CLASS;
constexpr uint64_t EXIT_ANSWER_MS = 1000;

std::u16string lowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// Parsed once per runner; a script that does not parse stops every run with
// the parser's message.
const dev::ResourceTable* toolResources() {
  static const dev::ResourceTable* table = dev::loadResourceScript(toolResourceScript(), {});
  return table;
}

}  // namespace

int WINAPI toolEntry(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  // The globals of the copy that was running (or of no copy) come back
  // however this copy ends, a halted device included.
  auto saved = std::make_unique<AppStateRecord>(AppState);
  struct Restore {
    const AppStateRecord& saved;
    ~Restore() { AppState = saved; }
  } restore{*saved};
  resetAppState();
  return WinMain(instance, previous, commandLine, showCommand);
}

void installToolProgram(const std::string& toolPath) {
  std::u16string path = dev::utf16(toolPath);
  size_t slash = path.find_last_of(u"\\/");
  std::u16string fileName = lowerAscii(slash == std::u16string::npos ? path : path.substr(slash + 1));
  dev::Program program;
  program.name = TOOL_PROGRAM;
  program.matches = [fileName](const std::u16string& name) { return lowerAscii(name) == fileName; };
  program.entry = toolEntry;
  program.resources = toolResources();
  dev::installProgram(std::move(program));
}

void requestToolExit(Run&) {
  dev::Answer yes;
  yes.match = EXIT_QUESTION;  // the tool's own text (main_window.h)
  yes.answer = "yes";
  yes.afterMs = EXIT_ANSWER_MS;
  dev::addAnswer(yes);
  HWND window = FindWindowW(TOOL_WINDOW_CLASS, nullptr);
  if (window) PostMessageW(window, WM_COMMAND, EXIT_COMMAND, 0);
}

}  // namespace sim
