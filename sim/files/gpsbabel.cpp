// gpsbabel.cpp - starting gpsbabel without a shell (posix_spawnp), reading
// its output and its standard error from pipes as it writes them, and
// turning a failure into a message.
#include "files/gpsbabel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "files/text_fields.h"

extern char** environ;

namespace sim {

namespace {

// What is kept of the program's standard error for the message.
constexpr size_t MAX_STDERR_BYTES = 4096;
// The descriptor an input given as a descriptor has in the program.
constexpr int CHILD_INPUT_FD = 3;

// Sole owner of one descriptor, with -1 for none. It cannot be copied, because two owners would
// close the same number twice, the second time perhaps after it was given to another file.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string missingText() {
  return std::string(GPSBABEL_PROGRAM) + " is not installed; it converts this kind of file (Debian package " +
         GPSBABEL_PACKAGE + ": apt-get install " + GPSBABEL_PACKAGE + ")";
}

// The program's own words on one line: its lines joined by "; ".
std::string stderrText(const std::string& raw) {
  std::string out;
  size_t at = 0;
  while (at < raw.size()) {
    size_t end = raw.find('\n', at);
    if (end == std::string::npos) end = raw.size();
    std::string line = trimmed(std::string_view(raw).substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    out += (out.empty() ? "" : "; ") + line;
  }
  return out;
}

// A file argument the program cannot take for an option or for its
// standard input ("-").
std::string fileArgument(const std::filesystem::path& file) {
  // A file named "-t" becomes "./-t", which names the same file but no longer starts with a dash.
  std::string s = file.string();
  if (!s.empty() && s[0] == '-') return "./" + s;
  return s;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t a;
};

}  // namespace

bool gpsbabelInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // The test is <= so that an empty last entry is still looked at: in "/bin:" the second round
  // starts at 5, the string's size. An empty entry in PATH means the current folder, hence the
  // ".".
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    at = end + 1;
    std::string candidate = (dir.empty() ? "." : dir) + "/" + GPSBABEL_PROGRAM;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts the program with pipes on its output and standard error, reads both until they end, then
// waits for it and judges its exit status. Once it is started, a failure in the reading loop is
// kept in `failure` instead of thrown at once, so that the child is always ended and waited for
// first.
std::string runGpsbabel(const GpsbabelRun& run, const std::function<void(const char* data, size_t n)>& piece) {
  std::vector<std::string> args{GPSBABEL_PROGRAM};
  args.insert(args.end(), run.data.begin(), run.data.end());
  args.insert(args.end(), {"-i", run.inputFormat, "-f",
                           run.inputFd ? "/dev/fd/" + std::to_string(CHILD_INPUT_FD) : fileArgument(run.file), "-o",
                           run.outputFormat, "-F", run.outputFile.empty() ? "-" : fileArgument(run.outputFile)});
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not be changed from here until the program
  // is started.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC keeps the pipe's own descriptors out of the started program; the copies made by dup2
  // below do not carry the flag and stay open in it.
  if (::pipe2(out, O_CLOEXEC) != 0) throw GpsbabelError(std::string("cannot start gpsbabel: ") + std::strerror(errno));
  Fd outRead(out[0]), outWrite(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) throw GpsbabelError(std::string("cannot start gpsbabel: ") + std::strerror(errno));
  Fd errRead(err[0]), errWrite(err[1]);
  // The input moved out of the way of the descriptors set up below.
  Fd input(run.inputFd ? ::fcntl(*run.inputFd, F_DUPFD_CLOEXEC, 10) : -1);
  if (run.inputFd && input.get() < 0)
    throw GpsbabelError(std::string("cannot start gpsbabel: ") + std::strerror(errno));

  SpawnActions actions;
  // With /dev/null as its standard input the program cannot take input meant for the runner.
  posix_spawn_file_actions_addopen(&actions.a, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.a, outWrite.get(), 1);
  posix_spawn_file_actions_adddup2(&actions.a, errWrite.get(), 2);
  if (input.get() >= 0) posix_spawn_file_actions_adddup2(&actions.a, input.get(), CHILD_INPUT_FD);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, GPSBABEL_PROGRAM, &actions.a, nullptr, argv.data(), environ);
  // posix_spawnp returns its error number, so errno is not looked at here.
  if (spawned == ENOENT) throw GpsbabelError(missingText());
  if (spawned != 0) throw GpsbabelError(std::string("cannot start gpsbabel: ") + std::strerror(spawned));
  // The runner's own write ends must go before the loop: while one is open the pipe still has a
  // writer, and read would never report the end.
  outWrite.reset();
  errWrite.reset();
  input.reset();

  std::string errors;
  std::exception_ptr failure;
  char buffer[1 << 16];
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // Both pipes are watched at once, since a program blocked on a full standard error pipe would
    // stop writing its output. poll passes over a descriptor of -1, which is how a finished pipe
    // is left out.
    pollfd fds[2] = {{outOpen ? outRead.get() : -1, POLLIN, 0}, {errOpen ? errRead.get() : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      failure = std::make_exception_ptr(GpsbabelError(std::string("reading gpsbabel's output: ") + std::strerror(errno)));
      break;
    }
    // Not only POLLIN counts: at the end of a pipe poll may report just POLLHUP, and the read that
    // then gives 0 is what ends this side.
    if (outOpen && fds[0].revents) {
      ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        outOpen = false;
      } else {
        try {
          piece(buffer, static_cast<size_t>(n));
        } catch (...) {
          failure = std::current_exception();
          break;
        }
      }
    }
    // What comes after MAX_STDERR_BYTES is still read, but dropped, so that the program does not
    // block on a full pipe.
    if (errOpen && fds[1].revents) {
      ssize_t n = ::read(errRead.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) errOpen = false;
      else if (errors.size() < MAX_STDERR_BYTES)
        errors.append(buffer, std::min(static_cast<size_t>(n), MAX_STDERR_BYTES - errors.size()));
    }
  }
  // After a failure nobody reads the pipes any more, and the program could wait on them for good,
  // so it is killed before the wait.
  if (failure) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (failure) std::rethrow_exception(failure);
  std::string said = stderrText(errors);
  if (WIFSIGNALED(status))
    throw GpsbabelError("gpsbabel was ended by signal " + std::to_string(WTERMSIG(status)) +
                        (said.empty() ? "" : ": " + said));
  // The child could not run the program it found.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && said.empty()) throw GpsbabelError(missingText());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw GpsbabelError("gpsbabel could not read it as " + run.inputFormat + (said.empty() ? "" : ": " + said));
  return said;
}

// The exception thrown in the piece makes runGpsbabel kill the program and then reaches the
// caller. With maxBytes 100 and 60 bytes held, a piece of 40 is taken and one of 41 is refused
// before it is added.
std::string gpsbabelOutput(const GpsbabelRun& run, uint64_t maxBytes) {
  std::string out;
  runGpsbabel(run, [&](const char* data, size_t n) {
    if (out.size() + n > maxBytes)
      throw GpsbabelError("gpsbabel's output is larger than " + std::to_string(maxBytes) + " bytes");
    out.append(data, n);
  });
  return out;
}

}  // namespace sim
