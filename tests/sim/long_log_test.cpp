// long_log_test.cpp - a logger's dump of several days, replayed by the
// runner program as its drives: split at a gap of an hour or more and at
// local midnight, one report each, the batch's index listing them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "replay/replay_demo.h"
#include "sim_process.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LongLog, multiDayLogIsReplayedAsItsDrives) {
  testsupport::TempDir dir;
  // Ten minutes on the 18th at 23:50 to 00:00 local, on past midnight to
  // 00:10 of the 19th, then two hours later: three drives over 26 hours.
  std::ostringstream csv;
  csv << "time,lon,lat\n";
  auto stretch = [&](const char* day, int hour, int minute, int minutes) {
    for (int s = 0; s <= minutes * 60; s += 10) {
      int m = minute + s / 60;
      char line[96];
      std::snprintf(line, sizeof line, "2009-12-%sT%02d:%02d:%02d,139.70,35.66\n", day, hour + m / 60, m % 60, s % 60);
      csv << line;
    }
  };
  stretch("18", 23, 40, 19);  // 23:40-23:59, and on below
  stretch("19", 0, 0, 10);    // 00:00-00:10 (the same drive, a new day)
  stretch("19", 2, 30, 5);    // after a gap of two hours
  stretch("20", 1, 0, 5);     // the next day
  std::ofstream(dir.path() / "logger.csv") << csv.str();
  fs::path rcm = fs::path(VTA_SOURCE_DIR) / sim::DEMO_RCM_FILE;
  testsupport::SimProcessOptions o;
  o.stdoutFile = dir.path() / "out.txt";
  testsupport::SimRun r = testsupport::runSim({"replay", "--points", rcm.string(), "--track",
                                               (dir.path() / "logger.csv").string(), "--out", (dir.path() / "out").string()},
                                              o);
  std::string printed = readFile(dir.path() / "out.txt");
  ASSERT_EQ(r.code, 0) << printed;
  EXPECT_NE(printed.find("is a log of 4 drives (split at gaps of an hour or more and at midnight)"), std::string::npos)
      << printed;
  for (const char* drive : {"logger-2009-12-18-2340", "logger-2009-12-19-0000", "logger-2009-12-19-0230",
                            "logger-2009-12-20-0100"}) {
    SCOPED_TRACE(drive);
    EXPECT_TRUE(fs::exists(dir.path() / "out" / drive / "report.html"));
    EXPECT_NE(readFile(dir.path() / "out" / "index.html").find(drive), std::string::npos);
  }
  EXPECT_NE(readFile(dir.path() / "out" / "logger-2009-12-19-0000" / "replay.log").find("device time"),
            std::string::npos);
}

}  // namespace
