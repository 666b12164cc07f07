// events_output.h - the --events option of `run` and `replay`: none, a
// file written through a checked OutFile, or "-" for standard output
// (whatever the command would print there then goes to standard error).
#ifndef VTALARM_SIM_CLI_EVENTS_OUTPUT_H
#define VTALARM_SIM_CLI_EVENTS_OUTPUT_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "files/out_file.h"

namespace sim {

struct EventsOutput {
  std::string option;             // as given: "", "-" or a file
  std::ostream* events = nullptr; // where the events go, or none
  std::ostream* shown = nullptr;  // where the command's own lines go
  std::unique_ptr<OutFile> file;
};

// Opens the events' file; false (the problem said on io.err) when it
// cannot be written.
bool openEventsOutput(const std::string& option, CliStreams io, EventsOutput& out);

// The outputs a command has beside its files: its standard output, when
// it is the process's own, and the --events file.
std::vector<NamedFile> streamOutputs(CliStreams io, const std::string& eventsOption);

// Whether an output is one of the inputs (outputIsAnInput); the problem is
// said on io.err, and the command then ends with EXIT_BAD_INPUT before it
// reads or writes anything.
bool outputIsAnInput(CliStreams io, const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Closes the file: EXIT_OK, or EXIT_RUN_PROBLEM (said on io.err) when a
// write failed.
int closeEventsOutput(EventsOutput& out, CliStreams io);

}  // namespace sim

#endif
