// sim_process.cpp - the runner as a child process.
#include "sim_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// Forks the runner, points its standard output and error at files, and turns its end into one
// number. A caller keeps the pid from startSim and hands it to waitSim, or lets runSim do both and
// collect standard error through a temporary file. Exit codes 100 (redirection) and 101 (execv)
// mean the runner never started.
pid_t start(const std::vector<std::string>& args, const SimProcessOptions& options, const std::string& errFile) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  std::string out = options.stdoutFile.empty() ? std::string("/dev/null") : options.stdoutFile.string();
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC), 0644);
  // One descriptor for both streams means one file offset, so output and errors don't overwrite
  // each other.
  int err = errFile.empty() ? fd : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || err < 0 || dup2(fd, 1) < 0 || dup2(err, 2) < 0) _exit(100);
  if (options.fileSizeLimit > 0) {
    // An ignored signal stays ignored across execv, so a write past the limit fails with EFBIG
    // instead of killing the runner.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<std::string> all = {VTA_SIM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must not change from here on.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(101);
}

}  // namespace

pid_t startSim(const std::vector<std::string>& args, const SimProcessOptions& options) {
  return start(args, options, "");
}

int waitSim(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A runner killed at the deadline gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SimRun runSim(const std::vector<std::string>& args, const SimProcessOptions& options) {
  std::string errFile = (std::filesystem::temp_directory_path() / "vtalarm-test-err-XXXXXX").string();
  // Replaces the X's in place, so errFile then names the created file.
  int fd = mkstemp(errFile.data());
  if (fd >= 0) close(fd);
  SimRun r;
  r.code = waitSim(start(args, options, errFile));
  std::ifstream in(errFile);
  std::ostringstream s;
  s << in.rdbuf();
  r.err = s.str();
  unlink(errFile.c_str());
  return r;
}

}  // namespace testsupport
