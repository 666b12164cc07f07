// cli_run.cpp - the runner's command line called in the test's own process.
#include "cli_run.h"

#include <sstream>

#include "cli/cli.h"

namespace testsupport {

CommandResult runCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::vector<const char*> argv = {"vtalarm-sim"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  int code = sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

}  // namespace testsupport
