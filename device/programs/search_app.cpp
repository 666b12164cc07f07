// search_app.cpp - the companion search application, VTS.EXE: a reactive
// program that opens its window. What it searches is outside
// the tool's concern; the window shows that it runs and what it was given.
#include "programs/companions.h"

#include "kernel/processes.h"

namespace dev {

namespace {

const char16_t* const SEARCH_APP_TITLE = u"ヴォントラSearch";

void startSearchApp(Process& p) {
  std::vector<std::u16string> lines = {u"地点検索", u"起動しました"};
  if (!p.commandLine.empty()) lines.push_back(p.commandLine);
  openCompanionWindow(SEARCH_APP_WINDOW_CLASS, SEARCH_APP_TITLE, lines);
}

}  // namespace

void installSearchAppProgram() {
  Program program;
  program.name = SEARCH_APP_PROGRAM;
  program.matches = [](const std::u16string& fileName) { return sameName(fileName, SEARCH_APP_FILE_NAME); };
  program.start = startSearchApp;
  installProgram(std::move(program));
}

}  // namespace dev
