// points_command_test.cpp - `vtalarm-sim points FILE`: the rows on standard
// output, nothing else; exit 1 for a file that cannot be opened, gives the
// tool no point, or plainly is another kind of file, with what it is; a
// warning when the tool watches only some of the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "points/rcm_writer.h"

namespace {

using testsupport::CommandResult;

// Runs the points command in-process on files written to a temporary host directory and checks its
// exit code, standard output and standard error separately. Rows belong on standard output alone,
// while refusals and warnings go to standard error, so a failing run has to leave the output
// empty. A file that gives no usable points exits with 1, but one with too many still prints all
// its rows and exits with 0.
CommandResult runPoints(const std::string& file) { return testsupport::runCli({"points", file}); }

std::string writeHostFile(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = (dir.path() / name).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

sim::RcmRecord point(const std::string& name, int32_t lon, int32_t lat) {
  sim::RcmRecord r;
  r.name = name;
  r.lon = lon;
  r.lat = lat;
  return r;
}

}  // namespace

TEST(PointsCommand, PrintsTheRowsOneALine) {
  testsupport::TempDir dir;
  // With zeros behind it, this pair is confirmed two bytes early, so the row printed for it is
  // 520028160,83893770 and not the numbers given here. The command has to print what the tool
  // would show.
  sim::RcmRecord shifted = point("x", 503979775, 127993088);
  shifted.trailing1 = shifted.trailing2 = 0;
  shifted.lastByte = 0;
  std::string path = writeHostFile(
      dir, "pts.rcm",
      "junk" + sim::rcmFileBytes({point("東京駅", 503999999, 128000000), point("", 487000000, 124000000),
                                  point("A,B", 500000000, 130000000), shifted}));
  CommandResult r = runPoints(path);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "東京駅,503999999,128000000\n,487000000,124000000\nA,B,500000000,130000000\nx,520028160,83893770\n");
  EXPECT_EQ(r.err, "");
}

TEST(PointsCommand, FileWithoutRowsFailsSayingWhatItIs) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // The length 4 is needed because the text holds a zero byte, at which a plain string literal
  // would end. The record behind it is a good one, so the refusal comes from the file's kind and
  // not from a lack of points.
  std::string gzipWithRecord = std::string("\x1f\x8b\x08\x00", 4) + sim::rcmFileBytes({point("x", 503999999, 128000000)});
  // The thousand bytes of 0x04 each break the header just begun and start another, so the scan
  // never gets past the first header check.
  const Case cases[] = {
      {"empty", "", "the file is empty, so it holds no points"},
      {"no record", std::string(1000, '\x04'), "no points: the tool finds no point record in the file"},
      {"GPX", "<?xml version=\"1.0\"?>\n<gpx><trk/></gpx>\n", "this is a GPX file, not a custom information file (.rcm); make one"},
      {"CSV", "name,lat,lon\nA,35.6,139.7\n", "this is a CSV file, not a custom information file"},
      {"text", "my points\n", "this is a text file, not a custom information file"},
      {"gzip, even with a record in it", gzipWithRecord, "this is a gzip-compressed file, not a custom information file"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    std::string path = writeHostFile(dir, "none.rcm", c.bytes);
    CommandResult r = runPoints(path);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    // Searched for rather than compared whole, as several of the messages here are only the
    // beginning of what is printed.
    EXPECT_NE(r.err.find(path + ": " + c.message), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST(PointsCommand, MoreThanTheToolWatchesIsAWarning) {
  testsupport::TempDir dir;
  std::vector<sim::RcmRecord> records;
  // Steps of 1000 keep the longitudes in range, the last being 500301000, so all 302 records give
  // a row.
  for (int i = 0; i < 302; ++i) records.push_back(point("p" + std::to_string(i), 500000000 + i * 1000, 128000000));
  std::string path = writeHostFile(dir, "many.rcm", sim::rcmFileBytes(records));
  CommandResult r = runPoints(path);
  EXPECT_EQ(r.code, 0);
  // The limit of 300 affects only the warning, which counts 302 - 300 = 2 points left out; the
  // rows are printed in full.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 302);
  EXPECT_NE(r.err.find("302 points; the tool watches only the first 300, so the last 2 are never alerted"),
            std::string::npos)
      << r.err;
}

TEST(PointsCommand, FileThatCannotBeOpenedFails) {
  testsupport::TempDir dir;
  // A missing path and a directory fail with different texts, and here the whole error line is
  // compared, with its command prefix and line end.
  const std::pair<std::string, const char*> cases[] = {
      {(dir.path() / "missing.rcm").string(), ": cannot be read: No such file or directory\n"},
      {dir.path().string(), ": not a file\n"},
  };
  for (const auto& [path, problem] : cases) {
    CommandResult r = runPoints(path);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vtalarm-sim: points " + path + problem);
  }
}
