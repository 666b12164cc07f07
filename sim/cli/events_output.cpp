// events_output.cpp - opening and closing the --events file.
#include "cli/events_output.h"

#include <unistd.h>

#include <iostream>

#include "files/shown_text.h"

namespace sim {

// Sends a command's events and its own printed lines to their streams, and reports trouble with
// the events file. With "-" the events take io.out and the command's lines move to io.err. Events
// are written after openEventsOutput returns true; closeEventsOutput comes after the last one,
// since its exit code tells of a failed write.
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

std::vector<NamedFile> streamOutputs(CliStreams io, const std::string& eventsOption) {
  std::vector<NamedFile> outputs;
  // Compared by address: a caller that passes its own stream does not write to descriptor 1, so
  // that descriptor is then not listed.
  if (&io.out == &std::cout) outputs.push_back({"standard output", {}, STDOUT_FILENO});
  if (!eventsOption.empty() && eventsOption != "-") outputs.push_back({"--events", std::filesystem::u8path(eventsOption)});
  return outputs;
}

bool outputIsAnInput(CliStreams io, const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  std::string same = outputIsAnInput(inputs, outputs);
  if (same.empty()) return false;
  io.err << "vtalarm-sim: " << same << '\n';
  return true;
}

int closeEventsOutput(EventsOutput& out, CliStreams io) {
  // No file exists when the option was empty or "-", so there is nothing to close here.
  if (!out.file) return EXIT_OK;
  std::string problem = out.file->close();
  if (problem.empty()) return EXIT_OK;
  io.err << "vtalarm-sim: --events " << shownText(out.option) << ": writing failed: " << problem << '\n';
  return EXIT_RUN_PROBLEM;
}

}  // namespace sim
