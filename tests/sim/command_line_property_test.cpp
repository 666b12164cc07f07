// command_line_property_test.cpp - the whole command line as a careless or
// hostile user drives it: the real vtalarm-sim program, run again and again
// with random subcommands and option sets, paths with odd bytes, inputs from
// the fuzz corpora and scenarios that name files outside their folder, in a
// scratch folder with a canary file beside it and a link out of it. After
// every run: the canary is unchanged, nothing was written outside the
// scratch folder, the program ended by itself (no crash, no hang) and it
// exited with success, a failed run or a refused input, nothing else. When
// a run breaks one of these rules, the test prints its random seed, so the
// same runs can be played again with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "device_fixture.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using sim::Json;

// Runs the built program as a child process with randomly drawn arguments and compares its
// surroundings after each run with their state before the first. One CommandLine object supplies
// the random choices, so adding or reordering a draw changes the runs that a given seed yields.
// runProgram reports how the child ended, while readAll and snapshot turn files and folders into
// values that can be compared. The scratch folder is not reset between runs, so later runs also
// meet what earlier ones left there.
constexpr int RUNS = 40;
// The limit holds for each run separately: 40 runs that each just keep within it could take 40
// minutes.
constexpr int RUN_TIMEOUT_S = 60;

// A file that cannot be opened reads as an empty string, so a deleted canary differs from its old
// text just as a changed one does.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every path below a folder (links not followed), with its kind and bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // An error while opening a folder or stepping on turns the iterator into the end iterator, so
  // the walk stops with what it has instead of throwing.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // symlink_status describes the link itself, where status would describe its target.
    fs::file_status st = it->symlink_status();
    std::string key = it->path().lexically_relative(dir).native();
    // The prefix keeps kinds apart, so a file replaced by a link still shows as a change. Only
    // regular files are opened, since reading a pipe could block.
    out[key] = st.type() == fs::file_type::regular ? "f:" + readAll(it->path())
               : st.type() == fs::file_type::symlink ? "l:" + fs::read_symlink(it->path()).native()
                                                      : "k:" + std::to_string(static_cast<int>(st.type()));
  }
  return out;
}

// How a child ended: code counts only when exited is true, and signal is nonzero when a signal
// ended it. After a timeout only hung is set, and the other fields keep their defaults although
// the child was killed.
struct Ended {
  bool exited = false;
  int code = -1;
  int signal = 0;
  bool hung = false;
};

// Runs the program in cwd with its output to files in logs.
Ended runProgram(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& tmp, const fs::path& logs) {
  pid_t pid = fork();
  if (pid == 0) {
    // Failures before the program starts leave with 100, 101 or 102, which the caller's check for
    // 0 to 2 reports. _exit also keeps the child from flushing stdio buffers copied from the test.
    if (chdir(cwd.c_str()) != 0) _exit(100);
    setenv("TMPDIR", tmp.c_str(), 1);
    // The working directory has already changed here, so logs has to be an absolute path.
    FILE* out = freopen((logs / "stdout").c_str(), "w", stdout);
    FILE* err = freopen((logs / "stderr").c_str(), "w", stderr);
    if (!out || !err) _exit(101);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv returns only when it fails, so the line after it is not reached once the program has
    // started.
    execv(argv[0], argv.data());
    _exit(102);
  }
  Ended e;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_TIMEOUT_S);
  int status = 0;
  for (;;) {
    // WNOHANG makes waitpid return 0 while the child still runs, which lets the loop look at the
    // deadline between short sleeps.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // SIGKILL cannot be caught or ignored, so the blocking wait that follows ends and collects
      // the child.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      e.hung = true;
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  e.exited = WIFEXITED(status);
  e.code = e.exited ? WEXITSTATUS(status) : -1;
  e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return e;
}

// The engine holds the whole random state, since the distributions are made anew for each draw.
// pick needs a vector that is not empty, as size() - 1 would wrap around for an empty one. It
// returns a reference into its argument, so with a temporary vector the result has to be copied
// within the same statement.
class CommandLine {
 public:
  explicit CommandLine(uint32_t seed) : rng_(seed) {}

  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)];
  }
  bool coin(double p = 0.5) { return std::bernoulli_distribution(p)(rng_); }

  std::mt19937 rng_;
};

// Names a hostile user gives for files the runner writes or reads.
const std::vector<std::string> ODD_NAMES = {
    "a.png", "CMakeLists.txt", "canary.txt", "../canary.txt", "../outside/x.png", "link/pwn.png", "link", "device",
    "alerts", "report.html", ".vtalarm-sim", "bad\xff.png", "\x1b[2J.png", "sub/../x.png", "-x.png", " .png",
    "\xe5\x9c\xb0\xe5\x9b\xb3.png", "a\nb.png", "/tmp/abs.png", ".", "..", ""};

}  // namespace

TEST(CommandLineProperty, CanaryKeptNothingWrittenOutsideNoCrashExitCodesZeroOneTwo) {
  uint32_t seed = static_cast<uint32_t>(std::random_device{}());
  if (const char* s = std::getenv("VTA_PROPERTY_SEED")) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  // The trace lasts until the test ends, so each failure further down carries the seed.
  SCOPED_TRACE("seed " + std::to_string(seed) + " (VTA_PROPERTY_SEED=" + std::to_string(seed) + " replays it)");
  CommandLine g(seed);

  testsupport::TempDir base;
  fs::path scratch = base.path() / "scratch", outside = base.path() / "outside", logs = base.path() / "logs";
  fs::path canary = base.path() / "canary.txt";
  fs::create_directories(scratch);
  fs::create_directories(outside);
  fs::create_directories(logs);
  writeAll(canary, "the canary\n");
  writeAll(outside / "kept.txt", "outside\n");
  // A write to link/x lands in outside, where the comparison of snapshots shows it.
  fs::create_symlink(outside, scratch / "link");
  fs::path tmp = scratch / "tmp";
  fs::create_directories(tmp);

  // Inputs: the bundled scenarios and demo files, the corpora, odd names.
  fs::path source = VTA_SOURCE_DIR;
  // The runs work on a copy, so a scenario or points file they overwrite is not the one in the
  // source tree.
  fs::copy(source / "scenarios", scratch / "scenarios", fs::copy_options::recursive);
  // Beside good files there are a missing one, one reached through the link, one above the scratch
  // folder, a device that never ends, a pipe and two folders.
  std::vector<std::string> inputs = {"scenarios/demo/demo.rcm", "scenarios/demo/demo.gpx", "missing.json", "link/kept.txt",
                                     "../canary.txt", "/dev/zero", "pipe", "tmp", "scenarios"};
  for (const auto& entry : fs::directory_iterator(scratch / "scenarios"))
    if (entry.path().extension() == ".json") inputs.push_back("scenarios/" + entry.path().filename().string());
  for (const char* corpus : {"scenario", "track_csv", "track_gpx", "rcm", "waypoints"}) {
    std::error_code ec;
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(source / "fuzz/corpus" / corpus, ec)) {
      // n is 1 to 12 in the rest of the body, so at most twelve files come from each corpus, and
      // numbers 3, 6, 9 and 12 get a byte in their name that is not valid UTF-8.
      if (n++ >= 12) break;
      std::string ext = std::string(corpus) == "scenario" ? ".json" : std::string(corpus) == "track_csv" ? ".csv"
                        : std::string(corpus) == "rcm" ? ".rcm" : ".gpx";
      std::string name = std::string("corpus-") + corpus + "-" + std::to_string(n) + (n % 3 == 0 ? "\xff" : "") + ext;
      fs::copy_file(entry.path(), scratch / name);
      inputs.push_back(name);
    }
  }
  // Nothing writes to this pipe, so a plain open for reading would block until the time limit.
  mkfifo((scratch / "pipe").c_str(), 0600);
  // Short drives, so that replays stay cheap.
  writeAll(scratch / "short\xff.csv", "time,lon,lat\n0,139.7454,35.6586\n20,139.7464,35.6586\n");
  // This drive has no header line and gives arc-milliseconds: 503068860 / 3600000 is about
  // 139.7413 degrees.
  writeAll(scratch / "\x92\x6E\x90\x7D.csv", "0,503068860,128482120\n10,503069860,128482120\n");
  inputs.push_back("short\xff.csv");
  inputs.push_back("\x92\x6E\x90\x7D.csv");

  std::string exe = VTA_SIM_EXE;
  auto canaryBefore = readAll(canary);
  auto outsideBefore = snapshot(outside);

  std::map<int, int> codes;
  for (int i = 0; i < RUNS; ++i) {
    std::vector<std::string> args = {exe};
    // Repeated entries act as weights: run comes up in three of nine draws, replay in two, the
    // others in one each.
    std::string what = g.pick(std::vector<std::string>{"run", "run", "run", "replay", "replay", "points", "make-points",
                                                       "bogus", "--help"});
    args.push_back(what);
    // The deduced return type is std::string by value, so the picked text is copied before the
    // temporary vector goes.
    auto outDir = [&] {
      return g.pick(std::vector<std::string>{"out", ".", "out/deep", "device", "scenarios", "out\xff", "tmp/o"});
    };
    if (what == "run") {
      // A bundled or corpus scenario, or one made of hostile names.
      std::string scenario = g.pick(inputs);
      // In about six of ten cases a generated scenario takes the place of the picked input. Its
      // end at 3 keeps it short.
      if (g.coin(0.6)) {
        Json s = {{"end", 3}, {"timeline", Json::array()}};
        if (g.coin()) s["device"]["files"] = {{{"path", "\\a.txt"}, {"from", g.pick(ODD_NAMES)}}};
        for (int k = 0; k < 3; ++k) {
          if (g.coin()) s["timeline"].push_back({{"at", k + 1}, {"screenshot", g.pick(ODD_NAMES)}});
          if (g.coin(0.3)) s["timeline"].push_back({{"at", k}, {"drive", {{"track", g.pick(inputs)}}}});
        }
        scenario = "gen-" + std::to_string(i) + (g.coin() ? "\xff" : "") + ".json";
        // By default dump throws on bytes that are not UTF-8, which some odd names contain. The
        // replace handler writes U+FFFD for them, so the scenario holds that character and not the
        // raw byte.
        writeAll(scratch / scenario, s.dump(-1, ' ', false, Json::error_handler_t::replace));
      }
      args.push_back(scenario);
      if (g.coin()) {
        args.push_back("--out");
        args.push_back(outDir());
      }
      if (g.coin(0.3)) {
        args.push_back("--events");
        // Writes to /dev/full fail as on a full disk.
        args.push_back(g.pick(std::vector<std::string>{"-", "events.jsonl", "/dev/full", "out", "ev\xff.jsonl"}));
      }
    } else if (what == "replay") {
      args.push_back("--points");
      args.push_back(g.coin(0.7) ? "scenarios/demo/demo.rcm" : g.pick(inputs));
      args.push_back("--track");
      args.push_back(g.coin(0.6) ? g.pick(std::vector<std::string>{"short\xff.csv", "\x92\x6E\x90\x7D.csv"})
                                 : g.pick(inputs));
      args.push_back("--out");
      args.push_back(outDir());
      if (g.coin(0.3)) {
        // Option and value are drawn separately, so pairs that do not fit, such as --screen tokyo,
        // come up beside those that do.
        args.push_back(g.pick(std::vector<std::string>{"--datum", "--screen", "--cleartype"}));
        args.push_back(g.pick(std::vector<std::string>{"world", "tokyo", "480x640", "on", "off", "bogus"}));
      }
      if (g.coin(0.3)) {
        args.push_back("--events");
        args.push_back(g.pick(std::vector<std::string>{"events.jsonl", "/dev/full", "-"}));
      }
    } else if (what == "points") {
      args.push_back(g.pick(inputs));
    } else if (what == "make-points") {
      args.push_back(g.pick(inputs));
      args.push_back(g.pick(std::vector<std::string>{"made.rcm", "device", "out\xff.rcm", "scenarios/demo/demo.rcm"}));
      if (g.coin()) args.push_back("--force");
    }
    // One run in ten gets a last word too many, and --out in that place has no value after it.
    if (g.coin(0.1)) args.push_back(g.pick(std::vector<std::string>{"--bogus", "extra", "--out"}));

    std::string shown;
    for (const std::string& a : args) shown += " [" + a + "]";
    SCOPED_TRACE("run " + std::to_string(i) + ":" + shown);
    Ended e = runProgram(args, scratch, tmp, logs);
    std::string err = readAll(logs / "stderr");
    // A hang, a crash or a change outside stops the test, while a wrong exit code is recorded and
    // the runs go on.
    ASSERT_FALSE(e.hung) << "did not end within " << RUN_TIMEOUT_S << " s; stderr: " << err;
    ASSERT_TRUE(e.exited) << "ended by signal " << e.signal << "; stderr: " << err;
    EXPECT_TRUE(e.code == 0 || e.code == 1 || e.code == 2) << "exit code " << e.code << "; stderr: " << err;
    ++codes[e.code];
    ASSERT_EQ(readAll(canary), canaryBefore) << "the canary changed";
    ASSERT_EQ(snapshot(outside), outsideBefore) << "something was written through the link";
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(base.path())) top.insert(entry.path().filename().string());
    // Only names are compared here, as the logs change with each run. The contents of the canary
    // and of outside were compared just before.
    ASSERT_EQ(top, (std::set<std::string>{"canary.txt", "logs", "outside", "scratch"})) << "written beside the scratch folder";
  }
  std::cout << "exit codes over " << RUNS << " runs (seed " << seed << "):";
  for (const auto& [code, n] : codes) std::cout << " " << code << "x" << n;
  std::cout << "\n";
  // If each run were refused, the rules above would hold without showing much. Indexing the map
  // gives 0 when no run ended with that code.
  EXPECT_GT(codes[0], 0) << "some runs should get through";
}
