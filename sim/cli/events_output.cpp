// events_output.cpp - opening and closing the --events file.
#include "cli/events_output.h"

#include "files/shown_text.h"

namespace sim {

// Decides where a command's events and its own lines go, and reports a failed file at either end.
// With "-" the events take standard output and the command's lines move to standard error, so the
// two never mix. An empty option leaves events as the caller set it.
bool openEventsOutput(const std::string& option, CliStreams io, EventsOutput& out) {
  out.option = option;
  out.shown = &io.out;
  if (option == "-") {
    out.events = &io.out;
    out.shown = &io.err;
  } else if (!option.empty()) {
    out.file = std::make_unique<OutFile>(option);
    if (!out.file->ok()) {
      io.err << "vtalarm-sim: --events " << shownText(option) << ": cannot write the file: " << out.file->openProblem()
             << '\n';
      return false;
    }
    out.events = &out.file->stream();
  }
  return true;
}

int closeEventsOutput(EventsOutput& out, CliStreams io) {
  // Without a file there is nothing to close.
  if (!out.file) return EXIT_OK;
  std::string problem = out.file->close();
  if (problem.empty()) return EXIT_OK;
  io.err << "vtalarm-sim: --events " << shownText(out.option) << ": writing failed: " << problem << '\n';
  return EXIT_RUN_PROBLEM;
}

}  // namespace sim
