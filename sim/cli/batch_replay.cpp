// batch_replay.cpp - the drives of a batch as child processes of this
// runner (the same executable, `replay` with one track each), the longest
// track first, one a core, a new drive the moment one ends; then the index
// page from each drive's summary.json.
#include "cli/batch_replay.h"

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "cli/batch_index.h"
#include "cli/events_output.h"
#include "files/progress.h"
#include "files/out_file.h"
#include "files/input_file.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "files/text_fields.h"
#include "replay/replay.h"
#include "report/report_html.h"

// Runs each track as its own child process and keeps as many going as the core count or the job
// limit allows. runBatchReplay resolves and names the tracks, claims the output files, then loops:
// start drives, share out the cores, wait for an end, record the result. The map of running drives
// ties a process id to an index in the drives vector, so results keep the order given although
// starts follow file size. takeTurn works on plain core indexes, and placeDrives turns its answer
// into CPU affinity. The index is written once no drive is left.
extern char** environ;

namespace sim {

namespace {

// How long the batch waits for its drives before it looks again for a
// signal that stops it.
constexpr int STOP_LOOK_MS = 200;

struct Drive {
  std::filesystem::path track;
  std::string name;  // the folder under DIR
  std::vector<std::string> options;  // its own, besides the batch's
  int exitCode = -1;
  double wallSeconds = 0;
  nlohmann::json summary;
  bool started = false;
  std::string problem;  // why it could not start
};

// The signal that stops the batch (SIGINT, SIGTERM), or 0.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void onBatchStop(int signal) {
  g_stopSignal = signal;
  // A second Ctrl-C ends the runner at once.
  if (signal == SIGINT) std::signal(SIGINT, SIG_DFL);
}

// Handles Ctrl-C and SIGTERM while the batch runs, without restarting a
// wait they break into; the earlier handling comes back at the end.
class StopSignals {
 public:
  StopSignals() {
    g_stopSignal = 0;
    struct sigaction a {};
    a.sa_handler = onBatchStop;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, &int_);
    sigaction(SIGTERM, &a, &term_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGTERM, &term_, nullptr);
  }

 private:
  struct sigaction int_ {}, term_ {};
};

// A folder's tracks are its files named as one of the kinds a track comes
// in (the kind is then told from the content).
bool isTrackFile(const std::filesystem::path& p) {
  std::filesystem::path named = p;
  std::string ext = lowerAscii(named.extension().string());
  if (ext == ".gz") {
    named = named.stem();
    ext = lowerAscii(named.extension().string());
  }
  for (const char* kind : {".gpx", ".csv", ".nmea", ".nma", ".kml", ".kmz", ".tcx", ".fit"})
    if (ext == kind) return true;
  return false;
}

}  // namespace

std::vector<std::string> driveFolderNames(const std::vector<std::filesystem::path>& tracks) {
  // The batch's own files are no drive's folder.
  const std::set<std::string> own = {BATCH_INDEX_FILE, REPLAY_INTERRUPTED_NOTE};
  auto base = [&own](const std::filesystem::path& track) {
    std::string b = pathText(track.stem());
    return plainOutName(b) && !own.count(b) ? b : std::string("drive");
  };
  std::set<std::string> taken = own;
  std::set<std::string> bases;
  for (const std::filesystem::path& t : tracks) bases.insert(base(t));
  std::vector<std::string> names;
  for (const std::filesystem::path& t : tracks) {
    // A name with -N is taken too when it is another track's own name.
    const std::string first = base(t);
    std::string name = first;
    for (int n = 2; taken.count(name) || (name != first && bases.count(name)); ++n) name = first + "-" + std::to_string(n);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

namespace {

std::filesystem::path selfExecutable() {
  std::error_code ec;
  // The link gives the full path of the running binary, so the children run the same program
  // whatever PATH or the current folder is.
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the runner's own executable: " + ec.message());
  return p;
}

// Starts one drive's replay with its output in DIR/NAME/replay.log; gives
// its process id, or -1 with the problem in the drive. The folder is made
// and its files claimed now; what an earlier batch left of them is
// removed, and the log is made afresh, never through a link.
pid_t startDrive(const std::filesystem::path& exe, const BatchReplay& batch, Drive& d, bool thread) {
  std::filesystem::path dir = batch.outDir / d.name;
  try {
    prepareOutFolder(dir);
    claimOutFiles(dir, {"replay.log", "summary.json"});
  } catch (const OutFolderError& e) {
    d.problem = e.what();
    return -1;
  }
  std::error_code ec;
  std::filesystem::remove(dir / "replay.log", ec);
  std::filesystem::remove(dir / "summary.json", ec);
  std::vector<std::string> args{exe.string(), "replay"};
  args.insert(args.end(), batch.passOn.begin(), batch.passOn.end());
  args.insert(args.end(), {"--screenshot-thread", thread ? "on" : "off"});
  args.insert(args.end(), d.options.begin(), d.options.end());
  for (const std::string& a : {std::string("--track"), d.track.string(), std::string("--out"), dir.string(),
                               std::string("--summary"), (dir / "summary.json").string()})
    args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string log = (dir / "replay.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The drive takes Ctrl-C and SIGTERM as the runner would have, not as
  // the batch handles them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (failed) d.problem = std::string("cannot start the drive: ") + std::strerror(failed);
  d.started = !failed;
  return failed ? -1 : pid;
}

struct Running {
  size_t drive;
  std::chrono::steady_clock::time_point started;
  int pidfd;  // readable once the drive has ended; -1 when it could not be had
};

// Sleeps until a running drive ends or timeoutMs pass.
void awaitAnEnd(const std::map<pid_t, Running>& running, int timeoutMs) {
  std::vector<pollfd> fds;
  for (const auto& entry : running) fds.push_back(pollfd{entry.second.pidfd, POLLIN, 0});
  poll(fds.data(), fds.size(), timeoutMs);
}

// DIR/index.html; "" once written, else the reason.
std::string writeIndex(const BatchReplay& batch, const std::vector<Drive>& drives, double wallSeconds,
                       const std::vector<std::string>& skipped) {
  std::vector<IndexRow> rows;
  for (const Drive& d : drives)
    rows.push_back({d.name, pathText(d.track.filename()), d.exitCode, d.wallSeconds, d.summary, d.started, d.problem});
  return writeWholeFile(batch.outDir / BATCH_INDEX_FILE, batchIndexHtml(batch.outDir, rows, wallSeconds, skipped));
}

// DIR/INTERRUPTED.txt of a stopped batch; "" once written, else the reason.
std::string writeBatchNote(const BatchReplay& batch, const std::vector<Drive>& drives, int signal) {
  std::string ended, stopped, notStarted;
  for (const Drive& d : drives) {
    bool wasStopped = d.summary.is_object() && d.summary.value("problem", "").rfind("interrupted", 0) == 0;
    std::string& list = !d.started ? notStarted : wasStopped ? stopped : ended;
    list += "  " + d.name + "\n";
  }
  std::string text = std::string("This batch was stopped by ") + (signal == SIGTERM ? "SIGTERM" : "Ctrl-C") +
                     ". index.html has a row for every drive.\n";
  if (!ended.empty()) text += "Ended before it was stopped:\n" + ended;
  if (!stopped.empty()) text += "Stopped on the way (each folder has its INTERRUPTED.txt):\n" + stopped;
  if (!notStarted.empty()) text += "Not started (no folder was made):\n" + notStarted;
  text += "Run the batch again to have them all.\n";
  return writeWholeFile(batch.outDir / REPLAY_INTERRUPTED_NOTE, text);
}

}  // namespace

std::vector<int> usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // The empty result on failure makes usableCores fall back to the hardware count and keeps
  // runBatchReplay from pinning drives.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

unsigned usableCores() {
  std::vector<int> cpus = usableCpus();
  if (!cpus.empty()) return static_cast<unsigned>(cpus.size());
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<uintmax_t> trackSizes(const std::vector<std::filesystem::path>& tracks) {
  std::vector<uintmax_t> bytes;
  for (const std::filesystem::path& t : tracks) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(t, ec);
    bytes.push_back(ec ? 0 : n);
  }
  return bytes;
}

std::vector<size_t> startOrder(const std::vector<uintmax_t>& sizes) {
  std::vector<size_t> order(sizes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  return order;
}

unsigned drivesToRun(unsigned jobs, unsigned cores, size_t left) {
  if (jobs) return jobs;
  return static_cast<unsigned>(std::clamp<size_t>(left, 1, std::max(cores, 1u)));
}

std::vector<bool> driveThreads(const std::vector<uintmax_t>& lengths, unsigned atOnce, unsigned cores) {
  size_t places = std::clamp<size_t>(lengths.size(), 1, std::max(atOnce, 1u));
  auto fewEnough = [cores](size_t running) { return 2 * static_cast<uint64_t>(running) <= cores; };
  std::vector<bool> threads(lengths.size(), fewEnough(places));
  if (fewEnough(places)) return threads;
  // Each drive starts on the place that comes free first.
  std::vector<uintmax_t> freeAt(places, 0), starts, ends;
  for (uintmax_t length : lengths) {
    auto place = std::min_element(freeAt.begin(), freeAt.end());
    starts.push_back(*place);
    *place += length;
    ends.push_back(*place);
  }
  // From the end of the place that ends k-th on, places - k - 1 drives run.
  std::sort(freeAt.begin(), freeAt.end());
  uintmax_t fewFrom = freeAt.back();
  for (size_t k = 0; k < places; ++k)
    if (fewEnough(places - k - 1)) {
      fewFrom = freeAt[k];
      break;
    }
  for (size_t i = 0; i < lengths.size(); ++i) {
    uintmax_t few = ends[i] - std::min(ends[i], std::max(starts[i], fewFrom));
    threads[i] = 2 * few > lengths[i];
  }
  return threads;
}

namespace {

// Why a file of a track folder is left out, or "" when it is read.
std::string leftOutBecause(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec));
  switch (std::filesystem::status(file, ec).type()) {
    case std::filesystem::file_type::regular: break;
    case std::filesystem::file_type::not_found: return link ? "a link to nothing" : "gone";
    case std::filesystem::file_type::fifo: return "a pipe (FIFO), not a file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "a device, not a file";
    case std::filesystem::file_type::directory: return "a folder, not a file";
    case std::filesystem::file_type::socket: return "a socket, not a file";
    default: return "not a file";
  }
  // A link may point anywhere; only what lies in the folder is its track.
  if (link && !liesInside(file, folder)) return "a link to a file outside the folder, which is not read";
  return notATrackCsv(file);
}

}  // namespace

BatchTracks batchTracks(const std::vector<std::string>& tracks) {
  BatchTracks out;
  for (const std::string& t : tracks) {
    std::filesystem::path p = std::filesystem::u8path(t);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      std::vector<std::filesystem::path> found;
      for (const auto& entry : std::filesystem::directory_iterator(p, ec))
        if (isTrackFile(entry.path())) found.push_back(entry.path());
      std::sort(found.begin(), found.end());
      size_t before = out.tracks.size();
      for (const std::filesystem::path& f : found) {
        std::string why = leftOutBecause(f, p);
        if (why.empty()) out.tracks.push_back(f);
        else out.skipped.push_back(shownPath(f) + ": left out: " + why);
      }
      if (out.tracks.size() == before)
        throw std::runtime_error(shownText(t) + ": the folder holds no track" +
                                 (found.empty() ? "" : std::string(" that is a file in it")) +
                                 " (.gpx, .csv, .nmea, .kml, .kmz, .tcx, .fit, or one of them .gz)");
    } else if (std::filesystem::is_regular_file(p, ec)) {
      out.tracks.push_back(p);
    } else {
      throw std::runtime_error(shownText(t) + ": the track does not exist or is not a file");
    }
  }
  return out;
}

int runBatchReplay(const BatchReplay& batch, CliStreams io) {
  std::vector<Drive> drives;
  BatchTracks found;
  try {
    if (batch.parts.empty()) found = batchTracks(batch.tracks);
  } catch (const std::runtime_error& e) {
    io.err << "vtalarm-sim: " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }
  for (const std::string& note : found.skipped) io.err << "vtalarm-sim: warning: " << note << '\n';
  std::vector<std::string> names = driveFolderNames(found.tracks);
  for (size_t i = 0; i < found.tracks.size(); ++i) {
    drives.emplace_back();
    drives.back().track = found.tracks[i];
    drives.back().name = names[i];
  }
  for (const BatchPart& part : batch.parts) {
    drives.emplace_back();
    drives.back().track = part.track;
    drives.back().name = part.name;
    drives.back().options = part.options;
  }
  std::vector<NamedFile> inputs = {{"--points", batch.points}};
  for (const Drive& d : drives) inputs.push_back({"--track", d.track});
  if (outputIsAnInput(io, inputs, {{"--out", batch.outDir / BATCH_INDEX_FILE}, {"--out", batch.outDir / REPLAY_INTERRUPTED_NOTE}}))
    return EXIT_BAD_INPUT;
  // The batch's own files are claimed, and its folder locked, before
  // anything runs, as a replay's are: someone else's index.html, or a
  // drive's replay.log or summary.json, is refused and left as it is. A
  // drive's folder is made when the drive starts.
  std::unique_ptr<OutFolderClaim> claim;
  try {
    claim = std::make_unique<OutFolderClaim>(batch.outDir, std::vector<std::string>{BATCH_INDEX_FILE, REPLAY_INTERRUPTED_NOTE});
    for (const Drive& d : drives) checkOutFiles(batch.outDir / d.name, {"replay.log", "summary.json"});
  } catch (const OutFolderError& e) {
    io.err << "vtalarm-sim: --out " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }
  std::error_code removed;
  std::filesystem::remove(batch.outDir / REPLAY_INTERRUPTED_NOTE, removed);
  StopSignals stopSignals;
  bool stopping = false;
  std::filesystem::path exe = selfExecutable();
  // A SIGCHLD ignored by whoever started the runner would reap the drives
  // before they are waited for.
  std::signal(SIGCHLD, SIG_DFL);
  unsigned cores = usableCores();
  std::vector<std::filesystem::path> tracks;
  for (const Drive& d : drives) tracks.push_back(d.track);
  std::vector<uintmax_t> sizes = trackSizes(tracks);
  std::vector<size_t> order = startOrder(sizes);
  std::vector<uintmax_t> lengths;
  for (size_t i : order) lengths.push_back(sizes[i]);
  std::vector<bool> threads = driveThreads(lengths, batch.jobs ? batch.jobs : cores, cores);
  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  std::map<pid_t, Running> running;
  size_t next = 0;
  while ((!stopping && next < order.size()) || !running.empty()) {
    if (g_stopSignal && !stopping) {
      // Every running drive is stopped as the signal would have stopped
      // it alone: each writes its note and ends.
      stopping = true;
      for (const auto& child : running) kill(child.first, SIGTERM);
    }
    while (!stopping && next < order.size()) {
      unsigned atOnce = drivesToRun(batch.jobs, cores, order.size() - next + running.size());
      if (running.size() >= atOnce) break;
      bool thread = batch.screenshotThreads && threads[next];
      size_t i = order[next++];
      pid_t pid = startDrive(exe, batch, drives[i], thread);
      if (pid < 0) {
        drives[i].exitCode = -1;
        continue;
      }
      int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      running[pid] = {i, Clock::now(), pidfd};
    }
    if (running.empty()) continue;
    // The drives' ends are met through their pidfds where there are, so
    // that a signal to the batch is seen within STOP_LOOK_MS however long
    // the drives run.
    bool polled = std::all_of(running.begin(), running.end(), [](const auto& r) { return r.second.pidfd >= 0; });
    int status = 0;
    pid_t pid = waitpid(-1, &status, polled ? WNOHANG : 0);
    if (pid == 0) {
      awaitAnEnd(running, STOP_LOOK_MS);
      continue;
    }
    if (pid < 0) {
      if (errno == EINTR) continue;
      // No child left to wait for although some are counted as running:
      // they cannot be told apart any more, so none of them counts as done.
      for (const auto& child : running) {
        drives[child.second.drive].exitCode = -1;
        if (child.second.pidfd >= 0) close(child.second.pidfd);
      }
      running.clear();
      continue;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Drive& d = drives[it->second.drive];
    d.wallSeconds = std::chrono::duration<double>(Clock::now() - it->second.started).count();
    if (it->second.pidfd >= 0) close(it->second.pidfd);
    d.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    running.erase(it);
    std::ifstream in(batch.outDir / d.name / "summary.json");
    d.summary = nlohmann::json::parse(in, nullptr, false);
    if (d.summary.is_discarded()) d.summary = nullptr;
    io.out << d.name << ": " << (d.summary.is_object() ? d.summary.value("alerts", 0) : 0) << " alerts, "
           << (d.exitCode == 0 ? "done" : "exit code " + std::to_string(d.exitCode)) << " in "
           << secondsText(d.wallSeconds) << '\n';
  }
  double wall = std::chrono::duration<double>(Clock::now() - started).count();
  std::string indexProblem = writeIndex(batch, drives, wall, found.skipped);
  int worst = EXIT_OK;
  for (const Drive& d : drives) {
    if (!d.problem.empty()) io.err << "vtalarm-sim: " << d.name << ": " << shownLines(d.problem) << '\n';
    worst = std::max(worst, d.exitCode < 0 ? EXIT_RUN_PROBLEM : d.exitCode);
  }
  if (!indexProblem.empty()) {
    io.err << "vtalarm-sim: " << shownPath(batch.outDir / BATCH_INDEX_FILE) << ": writing failed: " << indexProblem << '\n';
    worst = std::max(worst, EXIT_RUN_PROBLEM);
  }
  if (stopping) {
    std::filesystem::path note = batch.outDir / REPLAY_INTERRUPTED_NOTE;
    std::string noteProblem = writeBatchNote(batch, drives, g_stopSignal);
    io.err << "vtalarm-sim: the batch was stopped; "
           << (noteProblem.empty() ? "see " + shownPath(note) : shownPath(note) + ": writing failed: " + noteProblem)
           << '\n';
    return EXIT_RUN_PROBLEM;
  }
  if (!indexProblem.empty()) return worst;
  io.out << "replay: " << drives.size() << " drives in " << secondsText(wall) << " wall time, index "
         << (batch.outDir / BATCH_INDEX_FILE).string() << '\n';
  return worst;
}

}  // namespace sim
