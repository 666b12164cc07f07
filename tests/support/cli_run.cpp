// cli_run.cpp - the runner's command line called in the test's own process.
#include "cli_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "cli/cli.h"

namespace testsupport {

// Runs commands for tests in two ways: the runner's entry point called directly, with its output
// caught in string streams, or another program in a forked child, waited for without a time limit.
CommandResult runCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::vector<const char*> argv = {"vtalarm-sim"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  int code = sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    execvp(argv[0], argv.data());
    // _exit leaves alone the stdio buffers copied from the parent, which exit would write out a
    // second time.
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace testsupport
