// browser.cpp - the system web browser, iexplore.exe: a reactive program
// whose window shows the page it was asked for (its whole command line, a
// path) and whether that page exists on the device. Pages are not rendered.
#include "programs/companions.h"

#include "kernel/processes.h"
#include "kernel/storage.h"

namespace dev {

namespace {

const char16_t* const BROWSER_TITLE = u"ブラウザ";

// The page named by a command line: the whole line, without surrounding
// quotes or blanks.
std::u16string pageOf(std::u16string commandLine) {
  while (!commandLine.empty() && (commandLine.front() == u' ' || commandLine.front() == u'\t')) commandLine.erase(0, 1);
  while (!commandLine.empty() && (commandLine.back() == u' ' || commandLine.back() == u'\t')) commandLine.pop_back();
  if (commandLine.size() >= 2 && commandLine.front() == u'"' && commandLine.back() == u'"')
    commandLine = commandLine.substr(1, commandLine.size() - 2);
  return commandLine;
}

void startBrowser(Process& p) {
  std::u16string page = pageOf(p.commandLine);
  std::vector<std::u16string> lines;
  if (page.empty()) {
    lines.push_back(u"(ページなし)");
  } else {
    lines.push_back(page);
    if (!deviceFileExists(page)) lines.push_back(u"ページが見つかりません");
  }
  openCompanionWindow(BROWSER_WINDOW_CLASS, BROWSER_TITLE, lines);
}

}  // namespace

void installBrowserProgram() {
  Program program;
  program.name = BROWSER_PROGRAM;
  program.matches = [](const std::u16string& fileName) { return sameName(fileName, BROWSER_FILE_NAME); };
  program.start = startBrowser;
  installProgram(std::move(program));
}

}  // namespace dev
