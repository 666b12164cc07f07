// runner_safety_test.cpp - what the runner may read, write and remove, and
// what it costs: the output folder's own files only (a user's folder or file
// of the same name is refused and left as it was), screenshots as plain
// names, `from` files from the scenario's folder only, paths as bytes,
// bounded JSON, reads that cannot block, checked writes, and the limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "files/input_file.h"
#include "files/out_file.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "device_fixture.h"
#include "test_files.h"
#include "report/alert_files.h"
#include "report/report_html.h"
#include "run/run.h"
#include "run/timeline.h"
#include "scenario/scenario.h"
#include "track/track_reader.h"

namespace {

namespace fs = std::filesystem;
using sim::Json;

using testsupport::readFile;
using testsupport::writeFile;

// What one command line gave back: the exit code and the full text of both output streams, so a
// test can check all three together after the call.
struct Outcome {
  int code;
  std::string out, err;
};

// Runs the command line in this process, with no child process. The arguments come in by value, so
// putting the program name in front changes just this copy. argv holds pointers into the strings
// of args, so args must not grow or change between the loop and the call. The array has no closing
// null pointer; its length goes along as the count.
Outcome cli(std::vector<std::string> args) {
  args.insert(args.begin(), "vtalarm-sim");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  int code = sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

// The shortest run that leaves both kinds of output behind: a device folder and one named file.
// The screenshot at 1 s falls before the end at 2 s, so it is taken.
const char* TICKER_SHOT = R"({"device": {"toolPath": "\\Windows\\ticker.exe"},
  "timeline": [{"at": 1, "screenshot": "shot.png"}], "end": 2})";

// A short CSV drive (Tokyo datum, arc-milliseconds) and a points file.
void writeReplayInputs(const fs::path& dir) {
  // Two fixes 5 s apart on the same latitude. The longitude grows by 1000 arc-milliseconds, one
  // arc-second; 503068860 / 3600000 is about 139.74 degrees.
  writeFile(dir / "drive.csv", "time,lon,lat\n0,503068860,128482120\n5,503069860,128482120\n");
  // copy_file throws when the target exists, so this helper can be called once per folder.
  fs::copy_file(fs::path(VTA_SOURCE_DIR) / "scenarios/demo/demo.rcm", dir / "points.rcm");
}

// ---- the output folder ----

TEST(OutFolder, AUsersDeviceFolderIsNeverEmptied) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", TICKER_SHOT);
  // As in a checkout: --out . where device/ is the project's own source.
  writeFile(dir.path() / "device/core/device.cpp", "source");
  // The output folder is the temporary folder itself, so the run's own device folder would land on
  // the one written above. The run has to refuse before it removes anything.
  Outcome r = cli({"run", (dir.path() / "s.json").string(), "--out", dir.path().string()});
  EXPECT_EQ(r.code, 2);
  // The message must name the folder that is in the way, not just fail.
  EXPECT_NE(r.err.find("device: was not made by vtalarm-sim"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.path() / "device/core/device.cpp"), "source");
}

TEST(OutFolder, ItsOwnFoldersAndFilesAreRemadeRunAfterRun) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", TICKER_SHOT);
  fs::path out = dir.path() / "out";
  // The first pass creates the output, the second meets what the first one made and must accept it
  // as its own. Both the device folder and shot.png already exist then, so a plain "refuse
  // whatever exists" rule would fail here with code 2.
  for (int run = 0; run < 2; ++run) {
    Outcome r = cli({"run", (dir.path() / "s.json").string(), "--out", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Put in after each run, so the second one starts with a device folder holding a file it did
    // not write. That must not turn the folder into a user's one.
    writeFile(out / "device/left-over.txt", "from the last run");
  }
  EXPECT_FALSE(fs::exists(out / "device/left-over.txt.x"));
  EXPECT_TRUE(fs::exists(out / "shot.png"));
  std::string list = readFile(out / sim::OUT_FOLDER_LIST);
  // The line breaks on both sides make this match a whole line: "device" inside a longer name
  // would not count.
  EXPECT_NE(list.find("\ndevice\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\nshot.png\n"), std::string::npos) << list;
}

TEST(OutFolder, NothingOfAnEarlierRunsDeviceIsLeftAndLinksInsideAreNotFollowed) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", TICKER_SHOT);
  writeFile(dir.path() / "outside/keep.txt", "not the runner's");
  fs::path out = dir.path() / "out";
  // The first run makes the device folder, so the second is allowed to empty it.
  ASSERT_EQ(cli({"run", (dir.path() / "s.json").string(), "--out", out.string()}).code, 0);
  writeFile(out / "device/left-over.txt", "from the last run");
  // A folder with a space in its name and another level below it: emptying has to go down the
  // tree, not just unlink the top files.
  writeFile(out / "device/My Documents/deep/x.txt", "from the last run");
  // Emptying must remove the link itself. Going through it would delete outside/keep.txt, which is
  // checked below.
  fs::create_directory_symlink(dir.path() / "outside", out / "device/link");
  Outcome r = cli({"run", (dir.path() / "s.json").string(), "--out", out.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(out / "device/left-over.txt"));
  EXPECT_FALSE(fs::exists(out / "device/My Documents"));
  // symlink_status looks at the link and not at its target. A plain exists() would also say false
  // for a link left behind with its target gone, and so hide a failure.
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "device/link")));
  EXPECT_EQ(readFile(dir.path() / "outside/keep.txt"), "not the runner's");
  // Shows that the folder was filled again, not merely emptied.
  EXPECT_TRUE(fs::exists(out / "device/Windows/iexplore.exe"));  // this run's own
}

TEST(OutFolder, ReplayLeavesUsersAlertsReportAndInputsAlone) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  fs::path out = dir.path() / "out";
  // Kept in a variable because the same command is given three times, each time against a
  // different content of the output folder.
  std::vector<std::string> replay = {"replay", "--points", (dir.path() / "points.rcm").string(), "--track",
                                     (dir.path() / "drive.csv").string(), "--out", out.string()};
  // Someone else's alerts folder and report.
  writeFile(out / "alerts/mine.png", "mine");
  // The out folder holds just the user's alerts here, so nothing in it marks the folder as made by
  // a run.
  Outcome r = cli(replay);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("alerts: was not made by vtalarm-sim"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(out / "alerts/mine.png"), "mine");
  // Without this the next replay would stop at the alerts folder again and the check of
  // report.html would not be reached.
  fs::remove_all(out);
  writeFile(out / "report.html", "my report");
  r = cli(replay);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("report.html: exists and was not written by vtalarm-sim"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(out / "report.html"), "my report");
  // A replay of the runner's own, then inputs put into its device folder.
  fs::remove_all(out);
  // With the folder gone nothing is in the way, so this replay succeeds and makes a device folder
  // that later runs may empty.
  r = cli(replay);
  ASSERT_EQ(r.code, 0) << r.err;
  // Its scenario plays again: the points file it copies lies beside it.
  EXPECT_NO_THROW(sim::loadScenario(out / "replay.json"));
  // Now the input lies in a folder the runner does own. Ownership alone would let it be emptied,
  // and the points file would be gone before it was read.
  fs::copy_file(dir.path() / "points.rcm", out / "device/points.rcm");
  r = cli({"replay", "--points", (out / "device/points.rcm").string(), "--track", (dir.path() / "drive.csv").string(),
           "--out", out.string()});
  // Just the failure is required here, not a certain code; the message below tells this refusal
  // from other ones.
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("which the run empties first"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(out / "device/points.rcm"));
}

// ---- screenshots ----

TEST(Screenshots, NamesThatAreNoPlainFileNameAreRefusedAtLoad) {
  // Names with a folder in them, the two names that mean folders, an absolute path, and the name
  // ".vtalarm-sim". They are refused from the text alone: none of these files has to exist.
  for (const char* name : {"src/app/startup.cpp", "link/pwn.png", "..", ".", "/tmp/x.png", ".vtalarm-sim"}) {
    // The braces matter: a list made up of pairs that begin with a string becomes an object, other
    // lists become arrays. The extra pair round the entry keeps the timeline an array holding one
    // object.
    Json s = {{"timeline", {{{"at", 1}, {"screenshot", name}}}}};
    EXPECT_THROW(sim::parseScenario(s.dump(), "s.json", "."), sim::ScenarioError) << name;
  }
  // A plain name passes at load even with no .png ending. Whether such a file is already there is
  // a question for the run, which the next test asks.
  Json ok = {{"timeline", {{{"at", 1}, {"screenshot", "CMakeLists.txt"}}}}};
  EXPECT_NO_THROW(sim::parseScenario(ok.dump(), "s.json", "."));
}

TEST(Screenshots, NeverReplaceAFileOrFollowALinkTheRunnerDidNotMake) {
  testsupport::TempDir dir, outside;
  fs::path out = dir.path() / "out";
  writeFile(out / "CMakeLists.txt", "project(x)");
  // The link's target does not exist. A check that follows links would find nothing there, and
  // opening the name for writing would then create target.png in the other folder.
  fs::create_symlink(outside.path() / "target.png", out / "shot.png");
  for (const char* name : {"CMakeLists.txt", "shot.png"}) {
    Json s = {{"device", {{"toolPath", "\\Windows\\ticker.exe"}}}, {"timeline", {{{"at", 1}, {"screenshot", name}}}},
              {"end", 2}};
    sim::RunOptions options;
    options.outDir = out;
    // Parsing passes, since both names are plain, so the refusal has to come from the run. It is
    // reported as status 1 with a problem text, not thrown.
    sim::RunResult r = sim::runScenario(sim::parseScenario(s.dump(), "s.json", dir.path()), options);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.problem.find("exists and was not written by vtalarm-sim"), std::string::npos) << r.problem;
  }
  EXPECT_EQ(readFile(out / "CMakeLists.txt"), "project(x)");
  // Shows that the link was not written through.
  EXPECT_FALSE(fs::exists(outside.path() / "target.png"));
}

TEST(Screenshots, WithoutOutTheyLandInTheWorkingFolderUnderTheSameRule) {
  testsupport::TempDir dir;
  // The working folder belongs to the whole process. It is put back before the first check, so
  // that a failing check cannot leave later tests in a folder that is removed with dir.
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  writeFile("CMakeLists.txt", "project(x)");
  Json s = {{"device", {{"toolPath", "\\Windows\\ticker.exe"}}},
            {"timeline", {{{"at", 1}, {"screenshot", "CMakeLists.txt"}}}}, {"end", 2}};
  // The default options name no output folder, which sends the screenshot to the working folder.
  sim::RunResult r = sim::runScenario(sim::parseScenario(s.dump(), "s.json", "."), {});
  // Read before the working folder is changed back, because the name is relative.
  std::string kept = readFile("CMakeLists.txt");
  fs::current_path(before);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kept, "project(x)");
}

// ---- what a scenario may read ----

TEST(FromFiles, OnlyTheScenariosFolderAndBelowLinksResolved) {
  testsupport::TempDir dir, outside;
  writeFile(outside.path() / "secret.txt", "secret");
  writeFile(dir.path() / "sub/ok.txt", "ok");
  // Lies beside the scenario's folder, not in it, so it is reached with "..". It leads to the
  // other temporary folder.
  fs::create_symlink(outside.path(), dir.path() / "link");
  fs::path scenarioFolder = dir.path() / "scenario";
  fs::create_directories(scenarioFolder);
  // Lies in the scenario's folder but leads to its neighbour. A path through it looks as if it
  // stayed below, and just resolving the link shows that it does not.
  fs::create_symlink(dir.path() / "sub", scenarioFolder / "sub");
  // Two absolute paths and three that climb out. "../sub/ok.txt" shows that a harmless file is
  // refused too, as the place decides. "sub/../../link/secret.txt" leaves the folder both ways:
  // shortened as text it is "../link/secret.txt", and with the link resolved first it climbs even
  // higher.
  for (const std::string& from :
       {std::string("/etc/passwd"), (outside.path() / "secret.txt").string(), std::string("../link/secret.txt"),
        std::string("../sub/ok.txt"), std::string("sub/../../link/secret.txt")}) {
    Json s = {{"device", {{"files", {{{"path", "\\a.txt"}, {"from", from}}}}}}};
    try {
      sim::parseScenario(s.dump(), "s.json", scenarioFolder);
      ADD_FAILURE() << from << " was accepted";
    } catch (const sim::ScenarioError& e) {
      // The message must carry the place in the scenario; a refusal for some other reason would
      // not pass.
      EXPECT_NE(std::string(e.what()).find("device.files[0].from"), std::string::npos) << e.what();
    }
  }
  // A link inside the folder to a folder that is not below it is refused too;
  // a plain file below is fine.
  writeFile(scenarioFolder / "data/ok.txt", "ok");
  // data is a real folder below the scenario's, so the rule must not refuse each name with a slash
  // in it.
  Json s = {{"device", {{"files", {{{"path", "\\a.txt"}, {"from", "data/ok.txt"}}}}}}};
  EXPECT_NO_THROW(sim::parseScenario(s.dump(), "s.json", scenarioFolder));
  // As text this is below the folder, just like data/ok.txt. Resolved, it is sub/ok.txt in the
  // parent, so it is refused.
  Json viaLink = {{"device", {{"files", {{{"path", "\\a.txt"}, {"from", "sub/ok.txt"}}}}}}};
  EXPECT_THROW(sim::parseScenario(viaLink.dump(), "s.json", scenarioFolder), sim::ScenarioError);
}

TEST(FromFiles, LargerThanAListedFileMayBeIsRefusedNotHeld) {
  testsupport::TempDir dir;
  fs::path big = dir.path() / "big.bin";
  std::ofstream(big, std::ios::binary).close();
  // The 64-bit type is needed: 5 << 30 is 5368709120, more than a 32-bit int holds.
  fs::resize_file(big, uint64_t{5} << 30);  // sparse: costs no disk
  Json s = {{"device", {{"toolPath", "\\Windows\\ticker.exe"}, {"files", {{{"path", "\\big.bin"}, {"from", "big.bin"}}}}}},
            {"end", 1}};
  // The scenario itself loads; the size is refused when the run comes to the file, hence a status
  // and a problem instead of an exception.
  sim::RunResult r = sim::runScenario(sim::parseScenario(s.dump(), "s.json", dir.path()), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.problem.find("larger than the 1 GiB"), std::string::npos) << r.problem;
}

// ---- paths are bytes ----

TEST(OddPaths, NamesThatAreNoUtf8AreCarriedAsBytesAndShownEscaped) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  // A track named with a byte that is no UTF-8, in a folder named in code
  // page 932 ("地図" is 0x92 0x6E 0x90 0x7D).
  fs::path folder = dir.path() / "\x92\x6E\x90\x7D";
  fs::create_directories(folder);
  // The escape \xff ends at the dot, which is no hex digit, so the name holds exactly one such
  // byte.
  fs::copy_file(dir.path() / "drive.csv", folder / "bad\xff.csv");
  fs::copy_file(dir.path() / "points.rcm", folder / "points.rcm");
  // Both inputs go through folders and names that are not valid UTF-8. Any step that converts them
  // to text and back would no longer find the files.
  Outcome r = cli({"replay", "--points", (folder / "points.rcm").string(), "--track", (folder / "bad\xff.csv").string(),
                   "--out", (dir.path() / "out").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "out/report.html"));
  // Messages show such names escaped.
  r = cli({"replay", "--points", (folder / "none.rcm").string(), "--track", (folder / "bad\xff.csv").string(), "--out",
           (dir.path() / "out").string()});
  // none.rcm does not exist, so the folder's name has to appear in a message.
  EXPECT_EQ(r.code, 2);
  ASSERT_FALSE(r.err.empty());
  // Drops the last character, the line end, so that just the line itself is compared. The ASSERT
  // above keeps size() - 1 from wrapping round on an empty message.
  std::string line = r.err.substr(0, r.err.size() - 1);
  // Escaping a line that has nothing left to escape gives the same line, so equality shows that
  // the message was already escaped.
  EXPECT_EQ(sim::shownText(line), line) << "only printable UTF-8 on the terminal";
  // Two of the four bytes are plain ASCII, 0x6E being "n" and 0x7D being "}", so they stay as they
  // are and just 0x92 and 0x90 are escaped.
  EXPECT_NE(line.find("\\x92n\\x90}/none.rcm"), std::string::npos) << line;
  // The escape byte is shown as \x1B and the "[2J" after it stays as harmless text.
  EXPECT_EQ(sim::shownPath("a\xff\x1b[2Jb.gpx"), "a\\xFF\\x1B[2Jb.gpx");
  // C2 9B is valid UTF-8, but for a control character, U+009B, so valid encoding is not enough to
  // be shown. Its two bytes are escaped one by one, while the two kanji before it are kept.
  EXPECT_EQ(sim::shownText("東京\xc2\x9b" "x\x7f"), "東京\\xC2\\x9Bx\\x7F");
}

// ---- bounded JSON ----

TEST(BoundedJson, DeepNestingLongKeysAndZeroBytesAreRefusedOrCheap) {
  // The place can be counted: {"host": and its space take 9 columns and the object is level 1, so
  // the 63rd bracket is level 64 at column 72 and the 64th, at column 73, is one too deep.
  std::string deep = "{\"host\": " + std::string(30000, '[') + std::string(30000, ']') + "}";
  try {
    sim::parseScenario(deep, "deep.json", ".");
    ADD_FAILURE() << "deep nesting accepted";
  } catch (const sim::ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), "deep.json:1:73: not valid JSON: nested more than 64 levels deep");
  }
  // Nested as deep as allowed with a 1 MB key on top: each problem is placed.
  std::string key(1 << 20, 'k');
  // The object and 60 arrays make 61 levels, within the limit of 64, so this text is refused for
  // its key and not for its depth.
  std::string wide = "{\"" + key + "\": " + std::string(60, '[') + "1" + std::string(60, ']') + ", \"end\": 1}";
  try {
    sim::parseScenario(wide, "wide.json", ".");
    ADD_FAILURE() << "an unknown key accepted";
  } catch (const sim::ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), "wide.json:1: " + key + ": unknown key");
  }
  std::string many = "{\"device\": {";
  // Runs from 0 to 1000 inclusive, which makes 1001 keys. The comma goes in front of each key but
  // the first.
  for (int i = 0; i <= 1000; ++i) many += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 1";
  many += "}}";
  EXPECT_THROW(sim::parseScenario(many, "many.json", "."), sim::ScenarioError);
  try {
    // The length must be given, or the string would end at the zero byte. It is 9 characters of
    // JSON, the zero byte and 8 more, 18 in all; the zero byte is the 10th, hence column 10.
    sim::parseScenario(std::string("{\"end\":1}\0 garbage", 18), "nul.json", ".");
    ADD_FAILURE() << "a zero byte accepted";
  } catch (const sim::ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), "nul.json:1:10: not valid JSON: a zero byte");
  }
}

TEST(BoundedJson, PlacesOfDeepAndDuplicateValuesKeepTheirLines) {
  std::string text = "{\n\"timeline\": [\n{\"at\": 1,\n \"drive\": {\"seconds\": \"x\"}}\n],\n\"end\": 1,\n\"end\": 2\n}";
  try {
    sim::parseScenario(text, "s.json", ".");
    ADD_FAILURE();
  } catch (const sim::ScenarioError& e) {
    // One exception carries both problems, so reading goes on after the first.
    std::string all = e.what();
    EXPECT_NE(all.find("s.json:4: timeline[0].drive.seconds: expected a number"), std::string::npos) << all;
    EXPECT_NE(all.find("s.json:7: end: given twice"), std::string::npos) << all;
  }
}

// ---- reads that cannot block ----

TEST(NonBlockingReads, APipeGivenToPointsIsRefusedAtOnce) {
  testsupport::TempDir dir;
  fs::path fifo = dir.path() / "pipe";
  // Opening a pipe to read normally waits for a writer. None exists here, so a plain open would
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Outcome r = cli({"points", fifo.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "vtalarm-sim: points " + fifo.string() + ": not a file\n");
  // The same refusal one level down, in the function itself, without the command line.
  EXPECT_THROW(sim::readInputFile(fifo, 100, "test file"), sim::InputFileError);
}

TEST(NonBlockingReads, AFileThatLooksPlainButWouldWaitIsRefused) {
  // As root /proc/kmsg opens; it looks like a plain file and never ends.
  if (access("/proc/kmsg", R_OK) != 0) GTEST_SKIP() << "/proc/kmsg is not readable here";
  try {
    // With no new kernel messages an ordinary read would wait. Returning at all counts as a
    // failure here, since an exception is expected.
    sim::readInputFile("/proc/kmsg", 1 << 20, "scenario");
    ADD_FAILURE() << "read";
  } catch (const sim::InputFileError& e) {
    EXPECT_NE(std::string(e.what()).find("/proc/kmsg: cannot be read"), std::string::npos) << e.what();
  }
}

TEST(NonBlockingReads, InputsPastTheirLimitAreRefused) {
  testsupport::TempDir dir;
  fs::path big = dir.path() / "big.json";
  std::ofstream(big, std::ios::binary).close();
  // One byte over the limit, the smallest size to be refused. The added bytes are zeros, so the
  // message about the size shows that it is checked before the content is parsed.
  fs::resize_file(big, sim::MAX_SCENARIO_BYTES + 1);
  Outcome r = cli({"run", big.string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, big.string() + ": larger than the 8 MiB a scenario may have\n");
}

// ---- checked writes ----

TEST(CheckedWrites, AFullDeviceIsAFailureWithItsReason) {
  // /dev/full opens normally and fails on writing with "no space left". A check of the open alone
  // would therefore miss the failure.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 2})");
  // The run itself has nothing wrong with it; losing its events is enough to make the command
  // fail.
  Outcome r = cli({"run", (dir.path() / "s.json").string(), "--events", "/dev/full"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--events /dev/full: writing failed: No space left on device"), std::string::npos) << r.err;
  writeReplayInputs(dir.path());
  r = cli({"replay", "--points", (dir.path() / "points.rcm").string(), "--track", (dir.path() / "drive.csv").string(),
           "--out", (dir.path() / "out").string(), "--events", "/dev/full"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--events /dev/full: writing failed: No space left on device"), std::string::npos) << r.err;
  sim::OutFile full("/dev/full");
  ASSERT_TRUE(full.ok());
  // Large enough that the stream may well pass data on before close(). The reason of such an early
  // failure must still be there when close() is asked for it.
  full.stream() << std::string(100000, 'x');
  EXPECT_EQ(full.close(), "No space left on device");
}

// A standard output that takes nothing.
class RefusingBuffer : public std::streambuf {
 protected:
  // No buffer is set up, so single characters arrive here; eof makes the stream go bad.
  int overflow(int) override { return traits_type::eof(); }
  // Taking fewer characters than given also makes the stream go bad. sync() is left as it is and
  // reports success, so a flush alone does not show the failure; the stream's state does.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CheckedWrites, StandardOutputThatTakesNothingIsAFailure) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 2})");
  writeFile(dir.path() / "p.rcm", readFile(fs::path(VTA_SOURCE_DIR) / "scenarios/demo/demo.rcm"));
  // One command that writes events to "-" and one that prints its result by itself, as both end on
  // standard output.
  for (std::vector<std::string> args : {std::vector<std::string>{"run", (dir.path() / "s.json").string(), "--events", "-"},
                                        std::vector<std::string>{"points", (dir.path() / "p.rcm").string()}}) {
    // Repeats what cli() does, because cli() brings its own string stream, which takes everything.
    args.insert(args.begin(), "vtalarm-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err), 1) << args[1];
    EXPECT_NE(err.str().find("standard output: writing failed"), std::string::npos) << err.str();
  }
}

// The checked writes under every file the runner writes whole: a full
// device, a file where a folder should be, a folder where the file should be.
TEST(CheckedWrites, WholeFilesGiveTheReasonTheyWereNotWritten) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "file", "");
  fs::create_directories(dir.path() / "folder");
  // Tested once, so that a system without the device skips that one case and not the whole test.
  bool full = access("/dev/full", W_OK) == 0;
  struct Case {
    fs::path file;
    std::string reason;
  };
  // "file" is a plain file, so "file/x" has a file where its folder should be; "folder" cannot be
  // opened as a file.
  for (const Case& c : {Case{"/dev/full", "No space left on device"}, Case{dir.path() / "file/x", "Not a directory"},
                        Case{dir.path() / "folder", "Is a directory"}}) {
    if (c.file == "/dev/full" && !full) continue;
    // The result is the bare reason. An empty string means success, as the calls further down
    // show.
    EXPECT_EQ(sim::writeWholeFile(c.file, std::string(100000, 'x')), c.reason) << c.file;
  }
  // Through a new file beside it: a failed write leaves no new file and
  // the earlier file as it was; a user's NAME.partial is not touched.
  writeFile(dir.path() / "kept", "earlier");
  // A folder on the name that a simple "NAME.partial" scheme would use. The write of "taken" must
  // find another name for its new file and leave this one.
  fs::create_directories(dir.path() / "taken.partial");
  EXPECT_EQ(sim::writeWholeFile(dir.path() / "taken", "new"), "");
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken.partial")) << "not the runner's to remove";
  EXPECT_EQ(sim::writeWholeFile(dir.path() / "kept", "new"), "");
  EXPECT_EQ(readFile(dir.path() / "kept"), "new");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  // Compares the whole folder, so a working file left by any write above, failed or not, would
  // show up as an extra name.
  EXPECT_EQ(names, (std::set<std::string>{"file", "folder", "kept", "taken", "taken.partial"})) << "no new file left";
  // The alert files say which could not be written.
  std::vector<std::string> alerts = sim::writeAlertFiles(dir.path() / "file", sim::Track{}, sim::ReplayResult{});
  // Must stop the test when it fails, as the two lines after it index the list.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], (dir.path() / "file/alerts.csv").string() + ": writing failed: Not a directory");
  EXPECT_EQ(alerts[1], (dir.path() / "file/alerts.gpx").string() + ": writing failed: Not a directory");
}

// Each command whose file cannot be written says so with the file and the
// reason and fails; none passes for success.
TEST(CheckedWrites, ACommandWhoseFileCannotBeWrittenFailsNamingIt) {
  testsupport::TempDir dir;
  writeReplayInputs(dir.path());
  writeFile(dir.path() / "file", "");
  writeFile(dir.path() / "places.csv", "name,lat,lon\nok,35.6,139.7\n");
  // bad is a plain file used as a folder below, so each path under it fails with "Not a directory"
  // whoever runs the test, root included.
  std::string in = dir.path().string(), bad = (dir.path() / "file").string();
  // Ends with --summary and no value yet. The value is added below and then exchanged for the
  // second replay.
  std::vector<std::string> replay = {"replay", "--points", in + "/points.rcm", "--track", in + "/drive.csv", "--out",
                                     in + "/out", "--summary"};
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"make-points", in + "/places.csv", bad + "/points.rcm"}, 1,
       "vtalarm-sim: make-points: " + bad + "/points.rcm: writing failed: Not a directory\n"},
      {{"serve", in + "/s.json", "--out", bad + "/out"}, 2,
       "vtalarm-sim: --out " + bad + "/out: cannot make the folder: Not a directory\n"},
  };
  replay.push_back(bad + "/summary.json");
  // The case takes a copy of replay, so exchanging the last argument afterwards does not change
  // this one.
  cases.push_back({replay, 1, "vtalarm-sim: --summary " + bad + "/summary.json: writing failed: Not a directory\n"});
  if (access("/dev/full", W_OK) == 0) {
    replay.back() = "/dev/full";
    cases.push_back({replay, 1, "vtalarm-sim: --summary /dev/full: writing failed: No space left on device\n"});
  }
  // Written after the list of cases but before any of them runs; the serve case names this file.
  writeFile(dir.path() / "s.json", R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 1})");
  for (const Case& c : cases) {
    Outcome r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back();
    // Looks for the message instead of comparing everything, so other lines a command prints do
    // not matter.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(CheckedWrites, AnOutFolderThatCannotBeMadeIsNamedWithTheReason) {
  testsupport::TempDir dir;
  writeFile(dir.path() / "s.json", R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 1})");
  writeFile(dir.path() / "file", "");
  Outcome r = cli({"run", (dir.path() / "s.json").string(), "--out", (dir.path() / "file/out").string()});
  EXPECT_EQ(r.code, 2);
  // The whole output is compared: one line with the folder and the reason, and nothing after it
  // from a run that went on.
  EXPECT_EQ(r.err, "vtalarm-sim: --out " + (dir.path() / "file/out").string() + ": cannot make the folder: Not a directory\n");
}

// ---- limits and costs ----

TEST(Limits, TheLargestEndAcceptedEndsTheRunNormally) {
  // The tool waits in its first file dialog all day, then is asked to exit.
  sim::RunResult r = sim::runScenario(sim::parseScenario(R"({"end": 86400})", "s.json", "."), {});
  // 86400 s is 24 hours of 3600 s. A bound that left out the limit itself would make parseScenario
  // throw, and the run would not start.
  EXPECT_EQ(r.status, 0) << r.problem;
}

TEST(Limits, ManyDayLongDrivesHoldOneUpdateEach) {
  // 400 drives of a day each, each taking over from the one before.
  Json timeline = Json::array();
  // The starts lie 0.01 s apart, from 0 to 3.99 s, so all 400 come before the end at 5 s. None can
  // finish its 86400 s. Were updates queued ahead at, say, one a second, 400 drives would hold
  // over 34 million.
  for (int i = 0; i < 400; ++i)
    timeline.push_back({{"at", i * 0.01},
                        {"drive", {{"from", {{"lon", 503068860}, {"lat", 128482120}}},
                                   {"to", {{"lon", 503068860 + i}, {"lat", 128482120}}},
                                   {"seconds", 86400}}}});
  Json s = {{"device", {{"toolPath", "\\Windows\\ticker.exe"}}}, {"timeline", timeline}, {"end", 5}};
  sim::RunResult r = sim::runScenario(sim::parseScenario(s.dump(), "s.json", "."), {});
  EXPECT_EQ(r.status, 0) << r.problem;
}

TEST(Limits, TheReportDrawsRingsOnlyForRowsThatCanAlarm) {
  sim::Track track;
  // One point at its default values, so the plot has a track to work with.
  track.points.push_back({});
  std::vector<sim::ReplayPoint> points(100000, sim::ReplayPoint{"p", 0, 0, 0});
  std::string svg = sim::routePlotSvg(track, sim::ReplayDatum::Tokyo, points, {});
  // 3 << 20 is 3 MiB. Shared among 100000 rows that is about 31 bytes each, too little for a
  // drawing per row.
  EXPECT_LT(svg.size(), size_t{3} << 20) << "a page for 300 rows";
  EXPECT_NE(svg.find("99700 rows past the first 300 never alarm and are not drawn"), std::string::npos);
}

TEST(Limits, TheReportPlotsALongDrivesAlertsInBoundedRoom) {
  sim::Track track;
  track.points.push_back({});
  sim::ReplayAlerts alerts(20000);
  for (size_t i = 0; i < alerts.size(); ++i) {
    // Levels go 1, 2, 3, 4 and round again, so the plain dots have to cover each of them.
    alerts[i].level = 1 + static_cast<int>(i % 4);
    // 37 and 5000 share no factor, so the values run through 5000 different longitudes before they
    // repeat. The first thousand alerts thus differ in place.
    alerts[i].lon = static_cast<int32_t>(i * 37 % 5000);
    alerts[i].text = "500m 地点";
  }
  std::string svg = sim::routePlotSvg(track, sim::ReplayDatum::Tokyo, {}, alerts);
  // 1 MiB over 20000 alerts leaves about 52 bytes each.
  EXPECT_LT(svg.size(), size_t{1} << 20) << "the marks past the first thousand are plain dots";
  // The first thousand are in the marks (those that pile up in one with
  // their count), the others dots.
  size_t marked = 0;
  // Adds up the counts of the marks. The searched text is 13 characters long, so at + 13 is the
  // first digit, and stoul stops at the closing quote.
  for (size_t at = svg.find(" data-count=\""); at != std::string::npos; at = svg.find(" data-count=\"", at + 1))
    marked += std::stoul(svg.substr(at + 13));
  // Counts alerts, not marks: one mark standing for three alerts adds 3. None may be lost or
  // counted twice.
  EXPECT_EQ(marked, 1000u);
  // Number 1001 is the first past the limit, so it must have no link.
  EXPECT_EQ(svg.find("href=\"#alert-1001\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"alert-dots\" d=\"M"), std::string::npos);
  EXPECT_NE(svg.find(std::string("stroke=\"") + sim::levelColour(4) + "\" stroke-width=\"8\""), std::string::npos);
}

TEST(Limits, TrackLimitsAreCheckedAtLoadWithTheUsersFileAndLine) {
  // Gives the text of the error, or an empty string when the track is accepted, so one comparison
  // covers both outcomes.
  auto problemOf = [](const std::string& text) {
    try {
      sim::parseCsvTrack(text, "t.csv");
    } catch (const sim::TrackError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  std::string utf16 = "\xFF\xFE";
  // Builds little-endian UTF-16 by hand after its byte order mark. The zero is added as a
  // character; as a string literal it would add nothing.
  for (char c : std::string("0,139.7,35.6\n")) utf16 += std::string(1, c) + '\0';
  EXPECT_EQ(problemOf(utf16), "t.csv:1: the file is UTF-16 text or holds zero bytes; a CSV track is UTF-8 text");
  // rfind with position 0 finds the text just at the very start, so this tests how the message
  // begins and leaves the rest open.
  EXPECT_EQ(problemOf("9999-12-31T23:59:59,139.7,35.6\n").rfind("t.csv:1: the time 9999-12-31 23:59:59 lies outside "
                                                                "the device's clock", 0),
            0u);
  EXPECT_EQ(problemOf("time,lon,lat\n1601-01-01T00:00:00,139.7,35.6\n").rfind("t.csv:2: the time", 0), 0u);
  std::string crowd;
  for (size_t i = 0; i <= sim::MAX_TRACK_POINTS_AT_ONE_TIME; ++i) crowd += "5,139.7,35.6\n";
  EXPECT_EQ(problemOf(crowd), "t.csv:1001: more than 1000 points at the time 5.000 s");
  // The counter-check: an ordinary track without a header gives no error, so the refusals above
  // come from their content.
  EXPECT_EQ(problemOf("0,139.7,35.6\n1,139.7,35.6\n"), "");
}

// ---- what is printed ----

TEST(Printed, ControlCharactersFromTheDeviceAreShownNotSent) {
  // A label showing the map path read from mappath.txt.
  Json e = {{"t", 1.0}, {"event", "label"}, {"control", "path"}, {"text", "\x1b]0;owned\x07\x1b[2J"}};
  std::string line = sim::timelineLine(e);
  // The raw escape byte must be gone: on a terminal the first sequence would set the window title
  // and the second would clear the screen.
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  // The bell byte is escaped as well, while the printable characters between stay readable.
  EXPECT_NE(line.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << line;
}

}  // namespace
