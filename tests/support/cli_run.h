// cli_run.h - the runner's command line called in the test's own process:
// the arguments after the program name go to sim::cliMain, and the exit code
// comes back with what it wrote to standard output and standard error;
// and another program run as a test's real component.
#ifndef VTALARM_TESTS_SUPPORT_CLI_RUN_H
#define VTALARM_TESTS_SUPPORT_CLI_RUN_H

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

CommandResult runCli(const std::vector<std::string>& args);

// Another program (osmium, gpsbabel) run with these arguments, no shell;
// its exit code (127 when it could not be started), its standard error
// passed through.
int runProgram(const std::vector<std::string>& argv);

}  // namespace testsupport

#endif
