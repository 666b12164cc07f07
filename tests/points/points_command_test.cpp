// points_command_test.cpp - `vtalarm-sim points FILE`: the rows on standard
// output, nothing else; exit 0 with or without rows, 1 for a file that
// cannot be opened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "device_fixture.h"
#include "run/rcm_writer.h"

namespace {

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

CommandResult runPoints(const std::string& file) {
  std::ostringstream out, err;
  const char* argv[] = {"vtalarm-sim", "points", file.c_str()};
  int code = sim::cliMain(3, argv, out, err);
  return {code, out.str(), err.str()};
}

std::string writeHostFile(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = (dir.path() / name).string();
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

TEST(PointsCommand, FileWithoutRowsPrintsNothing) {
  testsupport::TempDir dir;
  for (const std::string& bytes : {std::string(), std::string(1000, '\x04')}) {
    CommandResult r = runPoints(writeHostFile(dir, "none.rcm", bytes));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(PointsCommand, FileThatCannotBeOpenedFails) {
  testsupport::TempDir dir;
  for (const std::string& path : {(dir.path() / "missing.rcm").string(), dir.path().string()}) {
    CommandResult r = runPoints(path);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  }
}
