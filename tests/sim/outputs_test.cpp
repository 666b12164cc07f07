// outputs_test.cpp - what the runner writes never takes the place of what
// it reads or of what another runner writes: an output that is an input (by
// any name) is refused before anything is read; an output folder is claimed
// and locked before anything runs; whole files are made afresh beside their
// names and renamed over them, never written through a link, a hard link
// or a user's NAME.partial, and a write that fails leaves the earlier file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "cli_run.h"
#include "device_fixture.h"
#include "files/out_folder.h"
#include "scenario/scenario.h"
#include "test_files.h"
#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CommandResult;
using testsupport::runCli;

using testsupport::readFile;
using testsupport::writeFile;

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A CSV drive of `seconds` (Tokyo datum, arc-milliseconds), a point every
// ten seconds, and the demo's points file.
void writeReplayInputs(const fs::path& dir, int seconds = 5) {
  std::string csv = "time,lon,lat\n";
  for (int t = 0; t <= seconds; t += std::max(1, std::min(seconds, 10)))
    csv += std::to_string(t) + "," + std::to_string(503068860 + t * 20) + ",128482120\n";
  writeFile(dir / "drive.csv", csv);
  fs::copy_file(fs::path(VTA_SOURCE_DIR) / "scenarios/demo/demo.rcm", dir / "points.rcm");
}

// `replay` of the drive and points of writeReplayInputs into out.
std::vector<std::string> replayArgs(const fs::path& dir, const fs::path& out) {
  return {"replay", "--points", (dir / "points.rcm").string(), "--track", (dir / "drive.csv").string(), "--out",
          out.string()};
}

const char* TICKER = R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 2})";

}  // namespace

// Every command and every output option: an output that is one of the
// inputs, under its own name, a hard link or a link, is refused with exit
// code 2 naming both, and the input is left as it was.
TEST(OutputsAreNotInputs, SameFileByAnyNameIsRefusedAndTheInputKept) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  std::string d = dir.path().string();
  writeFile(dir.path() / "s.json", TICKER);
  writeFile(dir.path() / "p.csv", "name,lat,lon\nok,35.6,139.7\n");
  fs::create_hard_link(dir.path() / "points.rcm", dir.path() / "hard.rcm");
  fs::create_symlink(dir.path() / "drive.csv", dir.path() / "soft.csv");
  fs::create_directories(dir.path() / "out");
  fs::create_hard_link(dir.path() / "drive.csv", dir.path() / "out/alerts.csv");
  std::vector<std::string> replay = {"replay", "--points", d + "/points.rcm", "--track", d + "/drive.csv", "--out",
                                     d + "/out"};
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    std::vector<std::string> args;
    std::string output, input;  // as the message names them
  };
  const std::vector<Case> cases = {
      {with(replay, {"--events", d + "/points.rcm"}), "--events " + d + "/points.rcm", "--points " + d + "/points.rcm"},
      {with(replay, {"--events", d + "/soft.csv"}), "--events " + d + "/soft.csv", "--track " + d + "/drive.csv"},
      {with(replay, {"--summary", d + "/hard.rcm"}), "--summary " + d + "/hard.rcm", "--points " + d + "/points.rcm"},
      {replay, "--out " + d + "/out/alerts.csv", "--track " + d + "/drive.csv"},
      {{"run", d + "/s.json", "--events", d + "/s.json"}, "--events " + d + "/s.json", "the scenario " + d + "/s.json"},
      {{"make-points", d + "/p.csv", d + "/p.csv", "--force"}, "the output " + d + "/p.csv", "the places " + d + "/p.csv"},
  };
  std::map<fs::path, std::string> before;
  for (const char* f : {"points.rcm", "drive.csv", "s.json", "p.csv"}) before[dir.path() / f] = readFile(dir.path() / f);
  for (const Case& c : cases) {
    CommandResult r = runCli(c.args);
    EXPECT_EQ(r.code, 2) << c.output << "\n" << r.err;
    EXPECT_NE(r.err.find(c.output + ": is the same file as " + c.input + "; an output may not be one of the inputs"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "nothing ran";
  }
  for (const auto& [file, bytes] : before) EXPECT_EQ(readFile(file), bytes) << file;
  EXPECT_EQ(namesIn(dir.path() / "out"), std::set<std::string>{"alerts.csv"}) << "nothing written";
}

// Standard output is an output too: `points my.rcm >> my.rcm` would add
// its rows to the file it reads.
TEST(OutputsAreNotInputs, StandardOutputThatIsTheInputIsRefused) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  std::string before = readFile(dir.path() / "points.rcm");
  testsupport::SimRun r = testsupport::runSim({"points", (dir.path() / "points.rcm").string()},
                                              {.stdoutFile = dir.path() / "points.rcm", .append = true});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("standard output: is the same file as the points file"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.path() / "points.rcm"), before);
}

// A folder holding someone else's device/ (--out . in a checkout) is
// refused before anything runs: exit code 2, no alerts or summary
// printed, nothing written there.
TEST(OutFolderClaim, SomeoneElsesFolderIsRefusedBeforeAnythingRuns) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  fs::path out = dir.path() / "theirs";
  writeFile(out / "device/core/device.cpp", "source");
  writeFile(out / "s.json", R"({"device": {"toolPath": "\\Windows\\ticker.exe"},
    "timeline": [{"at": 1, "screenshot": "shot.png"}], "end": 2})");
  for (const std::vector<std::string>& args :
       {replayArgs(dir.path(), out), std::vector<std::string>{"run", (out / "s.json").string(), "--out", out.string()}}) {
    CommandResult r = runCli(args);
    EXPECT_EQ(r.code, 2) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(out.string() + "/device: was not made by vtalarm-sim"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"device", "s.json"})) << args[0];
    EXPECT_EQ(readFile(out / "device/core/device.cpp"), "source");
  }
}

// A folder another runner holds is refused, whatever it holds; once it
// is let go, the same command runs.
TEST(OutFolderClaim, AFolderAnotherRunnerHoldsIsRefused) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  fs::path out = dir.path() / "out";
  std::vector<std::string> replay = replayArgs(dir.path(), out);
  ASSERT_EQ(runCli(replay).code, 0);
  std::string report = readFile(out / "report.html");
  // Another process's lock: a child holds it while this one tries.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open(out.c_str(), O_RDONLY | O_DIRECTORY);
    flock(fd, LOCK_EX);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  CommandResult r = runCli(replay);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(out.string() + ": another vtalarm-sim is writing into this folder now"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readFile(out / "report.html"), report);
  EXPECT_EQ(runCli(replay).code, 0) << "the folder is free again";
}

// Four replays of different drives into one folder at once: each either
// writes the whole folder or is refused, so the folder ends as one
// drive's, never a mix.
TEST(OutFolderClaim, ReplaysIntoOneFolderAtOnceNeverMix) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path(), 600);
  std::vector<pid_t> pids;
  for (int i = 0; i < 4; ++i) {
    fs::path track = dir.path() / ("drive" + std::to_string(i) + ".csv");
    fs::copy_file(dir.path() / "drive.csv", track);
    pids.push_back(testsupport::startSim({"replay", "--points", (dir.path() / "points.rcm").string(), "--track",
                                          track.string(), "--out", (dir.path() / "out").string(), "--summary",
                                          (dir.path() / ("summary" + std::to_string(i) + ".json")).string()},
                                         {.stdoutFile = dir.path() / ("log" + std::to_string(i))}));
  }
  int done = 0;
  std::string last;
  for (int i = 0; i < 4; ++i) {
    int code = testsupport::waitSim(pids[static_cast<size_t>(i)]);
    std::string log = readFile(dir.path() / ("log" + std::to_string(i)));
    EXPECT_TRUE(code == 0 || (code == 2 && log.find("another vtalarm-sim is writing") != std::string::npos))
        << code << ": " << log;
    if (code == 0) ++done;
  }
  EXPECT_GE(done, 1);
  // The folder's scenario is of one drive, and its report names that drive.
  std::string report = readFile(dir.path() / "out/report.html");
  int named = 0;
  for (int i = 0; i < 4; ++i) named += report.find("drive" + std::to_string(i) + ".csv") != std::string::npos;
  EXPECT_EQ(named, 1);
}

// make-points writes through a new file of its own beside OUT.rcm: a
// user's OUT.rcm.partial, or a link of that name, is left alone; a link,
// a pipe or a device at OUT.rcm is refused, --force or not.
TEST(WholeFiles, MakePointsNeverWritesThroughWhatStandsBesideOrAtItsName) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "p.csv", "name,lat,lon\nok,35.6,139.7\n");
  writeFile(dir.path() / "victim", "victim");
  writeFile(dir.path() / "my.rcm.partial", "mine");
  fs::create_symlink(dir.path() / "victim", dir.path() / "linked.rcm.partial");
  fs::create_symlink(dir.path() / "victim", dir.path() / "link.rcm");
  ASSERT_EQ(mkfifo((dir.path() / "fifo.rcm").c_str(), 0644), 0);
  std::string csv = (dir.path() / "p.csv").string();
  for (const char* name : {"my.rcm", "linked.rcm"}) {
    CommandResult r = runCli({"make-points", csv, (dir.path() / name).string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / name))) << name;
  }
  EXPECT_EQ(readFile(dir.path() / "my.rcm.partial"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "linked.rcm.partial"));
  for (const std::string& out : {(dir.path() / "link.rcm").string(), (dir.path() / "fifo.rcm").string(),
                                 std::string("/dev/null")}) {
    CommandResult r = runCli({"make-points", csv, out, "--force"});
    EXPECT_EQ(r.code, 2) << out;
    EXPECT_NE(r.err.find(out + " is not a plain file (a link, a device or a pipe); it is not replaced"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(readFile(dir.path() / "victim"), "victim");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.rcm"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo.rcm"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"p.csv", "victim", "my.rcm.partial", "linked.rcm.partial",
                                                          "link.rcm", "fifo.rcm", "my.rcm", "linked.rcm"}));
}

// A hard link put in place of replay.json or summary.json keeps its other
// name's bytes: the files are made afresh and renamed over their names.
// A disk that fills (a file size limit) leaves the earlier replay.json
// whole and no new file behind, and the failure is said.
TEST(WholeFiles, HardLinksKeepTheirBytesAndAFullDiskLeavesTheEarlierFile) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path(), 3000);
  fs::path out = dir.path() / "out";
  std::vector<std::string> replay = replayArgs(dir.path(), out);
  replay.insert(replay.end(), {"--summary", (out / "summary.json").string()});
  ASSERT_EQ(runCli(replay).code, 0);
  std::string scenario = readFile(out / "replay.json");
  writeFile(dir.path() / "mine", "mine");
  for (const char* name : {"replay.json", "summary.json"}) {
    fs::remove(out / name);
    fs::create_hard_link(dir.path() / "mine", out / name);
  }
  // summary.json is no file of the runner's folder list: --summary names it.
  ASSERT_EQ(runCli(replay).code, 0);
  EXPECT_EQ(readFile(dir.path() / "mine"), "mine");
  EXPECT_EQ(readFile(out / "replay.json"), scenario);
  EXPECT_EQ(fs::hard_link_count(out / "replay.json"), 1u);
  // replay.json is some 30 KB; the points' copy before it, a few hundred bytes.
  ASSERT_GT(scenario.size(), 8000u);
  testsupport::SimRun full = testsupport::runSim(replay, {.stdoutFile = dir.path() / "log", .fileSizeLimit = 4096});
  EXPECT_NE(full.code, 0);
  EXPECT_NE(full.err.find("replay.json: writing failed: File too large"), std::string::npos) << full.err;
  EXPECT_EQ(readFile(out / "replay.json"), scenario);
  for (const std::string& name : namesIn(out)) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

// A folder the list names (alerts/, device/) replaced by a link between
// two runs: the second run is refused before anything runs, and what the
// link points to is neither emptied nor written.
TEST(OutFolderClaim, AListedFolderReplacedByALinkIsRefused) {
  for (const char* sub : {"alerts", "device"}) {
    testsupport::TempDir dir;
    writeReplayInputs(dir.path());
    fs::path out = dir.path() / "out";
    std::vector<std::string> replay = replayArgs(dir.path(), out);
    ASSERT_EQ(runCli(replay).code, 0);
    writeFile(dir.path() / "mine/keep.txt", "keep");
    fs::remove_all(out / sub);
    fs::create_directory_symlink(dir.path() / "mine", out / sub);
    CommandResult r = runCli(replay);
    EXPECT_EQ(r.code, 2) << sub;
    EXPECT_NE(r.err.find((out / sub).string() + ": was not made by vtalarm-sim"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(namesIn(dir.path() / "mine"), std::set<std::string>{"keep.txt"}) << sub;
    EXPECT_EQ(readFile(dir.path() / "mine/keep.txt"), "keep");
  }
}

// What an earlier replay left is taken out of the way at once and removed
// while the drive goes on: gone however the next replay ends (whole,
// refused after the earlier folders were taken, stopped by SIGTERM during
// the drive), with replay.json whole and the folder's list as before. A
// trash a killed replay left is removed by the next; a folder of that name
// the list does not name is left alone.
TEST(OutFolderTrash, AnEarlierReplaysFilesAreGoneHoweverTheNextEnds) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  writeFile(dir.path() / "long.csv", "time,lon,lat\n0,503068860,128482120\n72000,503168860,128482120\n");
  fs::path out = dir.path() / "out", trash = out / sim::OUT_FOLDER_TRASH;
  std::vector<std::string> replay = replayArgs(dir.path(), out);
  ASSERT_EQ(runCli(replay).code, 0);
  std::string list = readFile(out / ".vtalarm-sim");
  // Earlier files in the folders the list names: many, so that their
  // removal is still going on when the signal comes.
  auto leaveEarlierFiles = [&] {
    for (int i = 0; i < 300; ++i) writeFile(out / "alerts" / ("earlier-" + std::to_string(i) + ".png"), "x");
    writeFile(out / "device/earlier.txt", "x");
  };
  auto nothingEarlierLeft = [&](const char* how) {
    EXPECT_FALSE(fs::exists(trash)) << how;
    EXPECT_FALSE(fs::exists(out / "alerts/earlier-0.png")) << how;
    EXPECT_FALSE(fs::exists(out / "device/earlier.txt")) << how;
    EXPECT_EQ(readFile(out / ".vtalarm-sim"), list) << how;
  };
  leaveEarlierFiles();
  ASSERT_EQ(runCli(replay).code, 0);
  nothingEarlierLeft("whole");

  leaveEarlierFiles();
  fs::copy_file(dir.path() / "points.rcm", out / "device/points.rcm");
  CommandResult refused = runCli({"replay", "--points", (out / "device/points.rcm").string(), "--track",
                                  (dir.path() / "drive.csv").string(), "--out", out.string()});
  EXPECT_EQ(refused.code, 2) << refused.err;
  EXPECT_TRUE(fs::exists(out / "device/points.rcm")) << "an input is never removed";
  EXPECT_FALSE(fs::exists(trash));
  EXPECT_FALSE(fs::exists(out / "alerts/earlier-0.png"));
  fs::remove(out / "device/points.rcm");

  leaveEarlierFiles();
  std::vector<std::string> longReplay = replay;
  longReplay[4] = (dir.path() / "long.csv").string();
  pid_t pid = testsupport::startSim(longReplay, {.stdoutFile = dir.path() / "log"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fs::exists(out / "alerts/earlier-0.png") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(pid, SIGTERM);
  EXPECT_EQ(testsupport::waitSim(pid), 1) << readFile(dir.path() / "log");
  EXPECT_TRUE(fs::exists(out / "INTERRUPTED.txt"));
  list = readFile(out / ".vtalarm-sim");  // it now names the note
  nothingEarlierLeft("stopped");
  // The stopped replay's scenario, whole: the long track's end.
  EXPECT_EQ(sim::loadScenario(out / "replay.json").endMs, std::optional<uint64_t>(72000 * 1000 + 5000 + 3000));

  // A killed replay's trash, named in the list, goes with the next replay.
  writeFile(trash / "alerts/earlier.png", "x");
  writeFile(out / ".vtalarm-sim", readFile(out / ".vtalarm-sim") + sim::OUT_FOLDER_TRASH + "\n");
  ASSERT_EQ(runCli(replay).code, 0);
  list = readFile(out / ".vtalarm-sim");
  EXPECT_EQ(list.find(sim::OUT_FOLDER_TRASH), std::string::npos) << list;
  EXPECT_FALSE(fs::exists(trash));
  // Someone else's folder of that name is left as it is.
  writeFile(trash / "mine.txt", "mine");
  leaveEarlierFiles();
  ASSERT_EQ(runCli(replay).code, 0);
  EXPECT_EQ(readFile(trash / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(out / "alerts/earlier-0.png"));
  EXPECT_EQ(readFile(out / ".vtalarm-sim"), list);
}
