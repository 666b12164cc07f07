// batch_files_test.cpp - a batch's folders and index as the runner program
// writes them: every drive in a folder of its own whatever its track is
// called, links that stay paths, files of a track folder that are no
// track left out with a note (and a link out of it never read), and
// Ctrl-C or SIGTERM stopping a batch or a replay with its notes written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "cli/batch_replay.h"
#include "device_fixture.h"
#include "test_files.h"
#include "cli/batch_index.h"
#include "report/report_html.h"
#include "sim_process.h"

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

// A CSV drive of `seconds` (Tokyo datum, arc-milliseconds), a point every
// ten seconds.
std::string driveCsv(int seconds) {
  std::string csv = "time,lon,lat\n";
  for (int t = 0; t <= seconds; t += 10) csv += std::to_string(t) + "," + std::to_string(503068860 + t * 20) + ",128482120\n";
  return csv;
}

std::string demoPoints() { return (fs::path(VTA_SOURCE_DIR) / "scenarios/demo/demo.rcm").string(); }

bool waitFor(const fs::path& file) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Everything written under dir, as one text.
std::string allWritten(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) all += readFile(e.path());
  return all;
}

}  // namespace

TEST(BatchFolders, NamesAreUniqueAcrossTheBatchAndNeverTheBatchsOwnFiles) {
  struct Case {
    std::vector<fs::path> tracks;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{"drive.gpx", "a/drive.gpx", "drive-2.gpx"}, {"drive", "drive-3", "drive-2"}},
      {{"a/x.csv", "b/x.gpx", "c/x.csv"}, {"x", "x-2", "x-3"}},
      {{"index.html.gpx", "INTERRUPTED.txt.csv", ".vtalarm-sim.gpx", "...gpx"}, {"drive", "drive-2", "drive-3", "drive-4"}},
      {{"drive.gpx", "drive.csv", "drive-2.csv", "drive-3.gpx"}, {"drive", "drive-4", "drive-2", "drive-3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::driveFolderNames(c.tracks), c.names) << c.tracks[0];
}

// Tracks whose names collide, and names that are no plain link: every
// drive replays into its own folder, and the index links each row to its
// own report with the name percent-encoded.
TEST(BatchFolders, EveryDriveHasItsOwnFolderAndTheIndexLinksItsOwnReport) {
  testsupport::TempDir dir;
  fs::path in = dir.path() / "in";
  for (const char* name : {"drive.csv", "a/drive.csv", "drive-2.csv", "javascript:alert(1).csv", "trip#1.csv"})
    writeFile(in / name, driveCsv(20));
  std::vector<std::string> args = {"replay", "--points", demoPoints(), "--jobs", "2", "--out", (dir.path() / "out").string()};
  for (const char* name : {"drive.csv", "a/drive.csv", "drive-2.csv", "javascript:alert(1).csv", "trip#1.csv"})
    args.insert(args.end(), {"--track", (in / name).string()});
  testsupport::SimRun r = testsupport::runSim(args, {});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string index = readFile(dir.path() / "out/index.html");
  struct Row {
    std::string folder, href, track;
  };
  for (const Row& row : {Row{"drive", "drive/report.html", "in/drive.csv"}, Row{"drive-3", "drive-3/report.html", "a/drive.csv"},
                         Row{"drive-2", "drive-2/report.html", "in/drive-2.csv"},
                         Row{"javascript:alert(1)", "javascript%3Aalert%281%29/report.html", "javascript:alert(1).csv"},
                         Row{"trip#1", "trip%231/report.html", "trip#1.csv"}}) {
    EXPECT_NE(index.find("<a href=\"" + row.href + "\">"), std::string::npos) << row.href << "\n" << index;
    std::string scenario = readFile(dir.path() / "out" / row.folder / "replay.json");
    EXPECT_NE(scenario.find("drive"), std::string::npos) << row.folder;
    // Each folder's summary is its own drive's.
    std::string log = readFile(dir.path() / "out" / row.folder / "replay.log");
    EXPECT_NE(log.find("report " + (dir.path() / "out" / row.folder / "report.html").string()), std::string::npos)
        << row.folder << ": " << log;
  }
  EXPECT_EQ(index.find("href=\"javascript:"), std::string::npos);
}

// Files of a track folder that are no track are left out, each named with
// why; a link out of the folder is not read, and nothing of it is quoted.
TEST(BatchFolders, FilesOfATrackFolderThatAreNoTrackAreLeftOutWithANote) {
  testsupport::TempDir dir;
  fs::path in = dir.path() / "in";
  writeFile(in / "good.csv", driveCsv(20));
  writeFile(dir.path() / "secret/passwd.csv", "root-secret-line:x:0:0\n");
  ASSERT_EQ(mkfifo((in / "fifo.gpx").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", in / "zero.gpx");
  fs::create_symlink(dir.path() / "secret/passwd.csv", in / "passwd.csv");
  fs::create_symlink(in / "good.csv", in / "same.csv");  // a link inside the folder is a track
  fs::create_directories(in / "folder.gpx");
  // Places kept beside the tracks, with a header or without.
  writeFile(in / "places.csv", "name,lat,lon\n東京タワー,35.6586,139.7454\n");
  writeFile(in / "more places.csv", "\xEF\xBB\xBF皇居,35.6852,139.7528\n");
  writeFile(in / "table.csv", "lat,lon,speed\n35.6,139.7,30\n");
  testsupport::SimRun r = testsupport::runSim(
      {"replay", "--points", demoPoints(), "--track", in.string(), "--out", (dir.path() / "out").string()}, {});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* note : {"fifo.gpx: left out: a pipe (FIFO), not a file", "zero.gpx: left out: a device, not a file",
                                  "passwd.csv: left out: a link to a file outside the folder, which is not read",
                                  "folder.gpx: left out: a folder, not a file",
                                  "places.csv: left out: a places CSV (names and positions), not a track",
                                  "more places.csv: left out: a places CSV (names and positions), not a track",
                                  "table.csv: left out: a CSV without a time column, not a track"}) {
    EXPECT_NE(r.err.find("vtalarm-sim: warning: " + in.string() + "/" + note), std::string::npos) << note << "\n" << r.err;
    EXPECT_NE(readFile(dir.path() / "out/index.html").find(in.string() + "/" + note), std::string::npos) << note;
  }
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(dir.path() / "out"))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  EXPECT_EQ(folders, (std::set<std::string>{"good", "same"}));
  EXPECT_EQ(allWritten(dir.path() / "out").find("root-secret"), std::string::npos);
  EXPECT_EQ(r.err.find("root-secret"), std::string::npos);
}

// A drive that fails has a row saying why in one line (its replay's last
// error) and linking its log; the index sorts by any column and adds up
// the drives.
// A CSV of a track folder is told by its first record, read as the CSV
// readers read it, with the column names they know: Japanese and quoted
// headers of a track are tracks.
TEST(BatchFolders, CsvFilesAreToldByTheColumnsTheReadersKnow) {
  const std::string places = "a places CSV (names and positions), not a track";
  const std::string noTime = "a CSV without a time column, not a track";
  struct Case {
    const char* text;
    std::string why;  // the start of it; empty: a track
  } cases[] = {
      {"time,lon,lat\n0,139.7,35.6\n", ""},
      {"\xEF\xBB\xBF# drive\n日時,緯度,経度\n2009-12-18T10:30:00,35.6,139.7\n", ""},
      {"\"Date\";\"Time\";\"Latitude\";\"Longitude\"\r\n", ""},
      {"\n0,139.7,35.6\n", ""},
      {"No,Latitude,Longitude,Name\n", places},
      {"\"地点名\"\t緯度\t経度\n", places},
      {"皇居,35.6852,139.7528\n", places},
      {"lat,lon,speed\n35.6,139.7,30\n", noTime},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.path() / "t.csv", c.text);
    std::string why = sim::notATrackCsv(dir.path() / "t.csv");
    EXPECT_EQ(c.why.empty() ? why : why.substr(0, c.why.size()), c.why) << c.text;
  }
}

TEST(BatchIndex, AFailedDrivesRowSaysWhyAndLinksItsLog) {
  testsupport::TempDir dir;
  fs::path in = dir.path() / "in";
  writeFile(in / "good.csv", driveCsv(20));
  writeFile(in / "off the map.csv", "time,lon,lat\n0,503068860,128482120\n10,5000,5000\n");
  testsupport::SimRun r = testsupport::runSim(
      {"replay", "--points", demoPoints(), "--track", in.string(), "--out", (dir.path() / "out").string()}, {});
  EXPECT_EQ(r.code, 2) << r.err;
  std::string index = readFile(dir.path() / "out/index.html");
  size_t row = index.find("<tr class=\"failed\">");
  ASSERT_NE(row, std::string::npos) << index;
  std::string text = index.substr(row, index.find("</tr>", row) - row);
  std::string reason = sim::failureReason(dir.path() / "out/off the map/replay.log");
  EXPECT_NE(reason.find("off the map.csv:3:"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  EXPECT_NE(text.find("exit code 2: " + sim::htmlEscape(reason) +
                      " — <a class=\"log\" href=\"off%20the%20map/replay.log\">replay.log</a>"),
            std::string::npos)
      << text;
  EXPECT_NE(index.find("<tfoot><tr><th>Total</th><th>2 drives</th>"), std::string::npos) << index;
  EXPECT_NE(index.find("1 done, 1 not"), std::string::npos) << index;
}

// SIGTERM (or Ctrl-C) to a batch: the running drive is stopped with its
// note, no further drive starts (and none gets a folder), and the index
// and the batch's note say which is which; exit code 1. A single replay
// given SIGTERM leaves its note as for Ctrl-C.
TEST(StopSignals, ABatchOrAReplayStoppedLeavesItsIndexAndNotes) {
  for (int signal : {SIGTERM, SIGINT}) {
    testsupport::TempDir dir;
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) writeFile(dir.path() / "in" / name, driveCsv(20 * 3600));
    fs::path out = dir.path() / "out";
    pid_t batch = testsupport::startSim({"replay", "--points", demoPoints(), "--track", (dir.path() / "in").string(),
                                         "--jobs", "1", "--out", out.string()},
                                        {.stdoutFile = dir.path() / "log"});
    ASSERT_TRUE(waitFor(out / "a/replay.json")) << readFile(dir.path() / "log");
    kill(batch, signal);
    EXPECT_EQ(testsupport::waitSim(batch), 1) << readFile(dir.path() / "log");
    EXPECT_TRUE(fs::exists(out / "a/INTERRUPTED.txt")) << "the running drive was stopped with its note";
    EXPECT_FALSE(fs::exists(out / "b")) << "no folder for a drive that never started";
    EXPECT_FALSE(fs::exists(out / "c"));
    std::string index = readFile(out / "index.html");
    EXPECT_NE(index.find("not started: the batch was stopped"), std::string::npos) << index;
    std::string note = readFile(out / "INTERRUPTED.txt");
    EXPECT_NE(note.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by Ctrl-C"), std::string::npos) << note;
    EXPECT_NE(note.find("Stopped on the way (each folder has its INTERRUPTED.txt):\n  a\nNot started (no folder was made):\n  b\n  c\n"),
              std::string::npos)
        << note;
  }
  testsupport::TempDir dir;
  writeFile(dir.path() / "long.csv", driveCsv(20 * 3600));
  fs::path out = dir.path() / "out";
  pid_t replay = testsupport::startSim(
      {"replay", "--points", demoPoints(), "--track", (dir.path() / "long.csv").string(), "--out", out.string()},
      {.stdoutFile = dir.path() / "log"});
  ASSERT_TRUE(waitFor(out / "replay.json"));
  kill(replay, SIGTERM);
  EXPECT_EQ(testsupport::waitSim(replay), 1);
  EXPECT_NE(readFile(out / "INTERRUPTED.txt").find("This replay was interrupted"), std::string::npos);
  EXPECT_FALSE(fs::exists(out / "report.html"));
}
