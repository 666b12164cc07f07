// cli_test.cpp - the command line itself: a word that is no subcommand is
// named, --version answers, every --help shows the defaults, and replay's
// `--events -` means standard output (the alerts then go to standard
// error), as for run; a replay with a points file the tool gets nothing
// from is refused before it runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "track/track_reader.h"

namespace {

using testsupport::CommandResult;
using testsupport::runCli;

// Each test hands runCli an argument list and judges what comes back: the exit code, the two
// captured streams and, for replay, what is or is not on disk. A command line or input that is
// refused must give code 2 with a message that names the culprit, and a run that works gives 0.
// source() finds the demo points and track under VTA_SOURCE_DIR instead of the working directory,
// and files a test makes itself go into its own TempDir.
std::string source(const std::string& relative) { return (std::filesystem::path(VTA_SOURCE_DIR) / relative).string(); }

}  // namespace

TEST(Cli, unknownSubcommandIsNamedAndVersionAnswers) {
  CommandResult bogus = runCli({"bogus"});
  EXPECT_EQ(bogus.code, 2);
  EXPECT_NE(bogus.err.find("there is no subcommand \"bogus\"; the subcommands are run, points, replay, make-points"),
            std::string::npos)
      << bogus.err;
  CommandResult version = runCli({"--version"});
  EXPECT_EQ(version.code, 0);
  // rfind from position 0 can match only at the very start, so comparing with 0 is a starts-with
  // check that leaves the version number free.
  EXPECT_EQ(version.out.rfind("vtalarm-sim ", 0), 0u) << version.out;
}

TEST(Cli, helpShowsTheDefaults) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  // The equals sign is part of the text sought, so a bare mention of world elsewhere in the help
  // does not satisfy the check.
  const Case cases[] = {
      {{"replay", "--help"}, "=out/replay"},
      {{"replay", "--help"}, "=240x320"},
      {{"points", "--help"}, "=world"},
      {{"make-points", "--help"}, "=world"},
  };
  for (const Case& c : cases) {
    CommandResult r = runCli(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.args[0] << ": " << r.out;
  }
}

TEST(Cli, replayEventsToStandardOutputAndAlertsToStandardError) {
  testsupport::TempDir dir;
  CommandResult r = runCli({"replay", "--points", source("scenarios/demo/demo.rcm"), "--track",
                            source("scenarios/demo/demo.gpx"), "--out", (dir.path() / "out").string(), "--events", "-"});
  EXPECT_EQ(r.code, 0) << r.err;
  // A dash taken for a file name would leave a file called "-" in the working directory.
  EXPECT_FALSE(std::filesystem::exists("-"));
  ASSERT_FALSE(r.out.empty());
  // A timeline or alert line mixed into the events would fail the prefix check. The assertion
  // before it keeps the loop from passing on empty output.
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
  EXPECT_NE(r.err.find("100m 東京駅"), std::string::npos) << r.err;
  // The count belongs to the demo points and the demo drive together, so a change to either file
  // can change it.
  EXPECT_NE(r.err.find("replay: 41 alerts, track datum world (WGS84), "), std::string::npos) << r.err;
}

TEST(Cli, replayRefusesAPointsFileWithoutPoints) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "drive.gpx") << "<gpx/>";
  for (const char* text : {"", "<?xml version=\"1.0\"?><gpx/>", "garbage\n"}) {
    // The same file is rewritten each round. The temporary stream is closed at the end of the
    // statement, so the text is on disk before the tool reads it.
    std::ofstream(dir.path() / "points.rcm", std::ios::binary) << text;
    CommandResult r = runCli({"replay", "--points", (dir.path() / "points.rcm").string(), "--track",
                              source("scenarios/demo/demo.gpx"), "--out", (dir.path() / "out").string()});
    EXPECT_EQ(r.code, 2) << text;
    EXPECT_NE(r.err.find("points.rcm: "), std::string::npos) << r.err;
    // A refusal must not look like a drive that merely met no alert, so neither that phrase nor a
    // report may appear.
    EXPECT_EQ(r.out.find("no alerts"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "report.html"));
  }
}

TEST(Cli, startGivesATrackTimedInSecondsItsClock) {
  testsupport::TempDir dir;
  // The demo drive, timed in seconds from 0 (WGS84 arc-milliseconds).
  sim::Track demo = sim::readTrackFile(source("scenarios/demo/demo.gpx"));
  std::ofstream csv(dir.path() / "drive.csv");
  csv << "time,lon,lat\n";
  for (sim::TrackPoint p : demo.points) csv << p.ms / 1000.0 << "," << p.lon << "," << p.lat << "\n";
  // The stream object lives until the test ends, so without this close the replay could read a
  // file whose tail is still in the buffer.
  csv.close();
  std::vector<std::string> args = {"replay", "--points", source("scenarios/demo/demo.rcm"), "--track",
                                   (dir.path() / "drive.csv").string(), "--out", (dir.path() / "out").string()};
  args.insert(args.end(), {"--start", "2024-05-01T09:00"});
  CommandResult r = runCli(args);
  ASSERT_EQ(r.code, 0) << r.err;
  // The first alert comes a few minutes into the drive.
  EXPECT_NE(r.out.find("  09:0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  10:3"), std::string::npos) << r.out;

  // The GPX track has a clock of its own, so --start is refused here instead of being ignored or
  // replacing it.
  CommandResult dated = runCli({"replay", "--points", source("scenarios/demo/demo.rcm"), "--track",
                                source("scenarios/demo/demo.gpx"), "--out", (dir.path() / "out").string(), "--start",
                                "2024-05-01T09:00"});
  EXPECT_EQ(dated.code, 2);
  EXPECT_NE(dated.err.find("gives its own date-times"), std::string::npos) << dated.err;
  CommandResult bad = runCli({"replay", "--points", source("scenarios/demo/demo.rcm"), "--track",
                              (dir.path() / "drive.csv").string(), "--start", "soon"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--start soon: expected a date-time"), std::string::npos) << bad.err;
}
