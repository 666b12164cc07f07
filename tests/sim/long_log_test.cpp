// long_log_test.cpp - a logger's dump of several days, replayed by the
// runner program as its drives: split at a gap of an hour or more and at
// local midnight, one report each, the batch's index listing them; where
// one drive is played, refused with its drives listed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "run/run.h"
#include "scenario/scenario.h"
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

// Ten minutes on the 18th at 23:50 to 00:00 local, on past midnight to
// 00:10 of the 19th, then two hours later, then the next day: four drives
// over 26 hours.
std::string loggerCsv() {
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
  return csv.str();
}

TEST(LongLog, multiDayLogIsReplayedAsItsDrives) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "logger.csv") << loggerCsv();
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

// Where one drive is played (`serve --track`, a scenario's drive step),
// such a log is refused with its drives listed, each with the window that
// picks it as it is written there; one picked plays.
TEST(LongLog, whereOneDriveIsPlayedTheLogIsRefusedWithItsDrives) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "logger.csv") << loggerCsv();
  std::string rcm = (fs::path(VTA_SOURCE_DIR) / sim::DEMO_RCM_FILE).string(), log = (dir.path() / "logger.csv").string();
  testsupport::CommandResult served = testsupport::runCli({"serve", "--points", rcm, "--track", log, "--port", "0"});
  EXPECT_EQ(served.code, sim::EXIT_BAD_INPUT);
  EXPECT_NE(served.err.find("logger.csv:"), std::string::npos) << served.err;
  EXPECT_NE(served.err.find("(a log of many drives: serve plays one; pick it with --from and --to, or replay them all "
                           "with `replay`); it holds 4 drives: --from 2009-12-18T23:40:00 --to 2009-12-18T23:59:00, "
                           "--from 2009-12-19T00:00:00 --to 2009-12-19T00:10:00, "),
            std::string::npos)
      << served.err;

  auto drive = [&](sim::Json step) {
    std::ofstream(dir.path() / "drive.json")
        << sim::Json{{"host", {{"running", true}}}, {"timeline", {{{"at", 1}, {"drive", step}}}}, {"end", 700}}.dump();
    sim::RunOptions options;
    options.outDir = dir.path() / "run";
    return sim::runScenario(sim::loadScenario(dir.path() / "drive.json"), options);
  };
  sim::RunResult whole = drive({{"track", "logger.csv"}});
  EXPECT_NE(whole.problem.find("(a log of many drives: a drive step is one drive; pick it with \"from\" and \"to\"); "
                               "it holds 4 drives: \"from\": \"2009-12-18T23:40:00\", \"to\": \"2009-12-18T23:59:00\"; "),
            std::string::npos)
      << whole.problem;
  sim::RunResult picked = drive({{"track", "logger.csv"}, {"from", "2009-12-19T00:00:00"}, {"to", "2009-12-19T00:10:00"}});
  EXPECT_EQ(picked.status, 0) << picked.problem;
}

}  // namespace
