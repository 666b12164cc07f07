// sim_process.h - the runner program itself (VTA_SIM_EXE) as a child
// process, for what only a process of its own shows: its standard output
// being a file, a signal, a file size limit, runners at the same time.
#ifndef VTALARM_TESTS_SIM_SIM_PROCESS_H
#define VTALARM_TESTS_SIM_SIM_PROCESS_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct SimProcessOptions {
  std::filesystem::path stdoutFile;  // standard output (and error, for startSim); none: /dev/null
  bool append = false;               // opened for appending, not truncated
  long fileSizeLimit = 0;            // RLIMIT_FSIZE in bytes, 0 none (its signal ignored)
};

struct SimRun {
  int code;  // the exit code, or 128 + the signal
  std::string err;
};

// Starts `vtalarm-sim ARGS...`.
pid_t startSim(const std::vector<std::string>& args, const SimProcessOptions& options);
// Waits for it (at most two minutes, then kills it): its exit code, or 128
// + the signal that ended it.
int waitSim(pid_t pid);
// Runs it to its end, its standard error kept.
SimRun runSim(const std::vector<std::string>& args, const SimProcessOptions& options);

}  // namespace testsupport

#endif
