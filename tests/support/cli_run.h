// cli_run.h - the runner's command line called in the test's own process:
// the arguments after the program name go to sim::cliMain, and the exit code
// comes back with what it wrote to standard output and standard error.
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

}  // namespace testsupport

#endif
