// bad_files_test.cpp - the runner's file readers given something that is
// not a plain file: a folder, a device that never ends (/dev/zero) and a
// pipe nobody writes to. Each is refused at once with "not a file" instead
// of reading without end or blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "device_fixture.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "track/track_reader.h"

namespace {


class BadFileTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::filesystem::path path() {
    std::string kind = GetParam();
    if (kind == "folder") return dir_.path();
    if (kind == "device") return "/dev/zero";
    std::filesystem::path fifo = dir_.path() / "pipe";
    if (!std::filesystem::exists(fifo)) mkfifo(fifo.c_str(), 0600);
    return fifo;
  }

 private:
  testsupport::TempDir dir_;
};

std::string problemOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST_P(BadFileTest, ScenarioFileIsRefused) {
  std::filesystem::path p = path();
  EXPECT_EQ(problemOf([&] { sim::loadScenario(p); }), p.string() + ": not a file");
}

TEST_P(BadFileTest, ReplayTrackIsRefused) {
  std::filesystem::path p = path();
  EXPECT_EQ(problemOf([&] { sim::readTrackFile(p); }), p.string() + ": not a file");
}

TEST_P(BadFileTest, DriveTrackStopsTheRunBeforeItStarts) {
  std::filesystem::path p = path();
  sim::Json scenario = {{"timeline", {{{"at", 1}, {"drive", {{"track", p.filename().string()}}}}}}, {"end", 2}};
  sim::Scenario s = sim::parseScenario(scenario.dump(), "bad-track.json", p.parent_path());
  sim::RunResult r = sim::runScenario(s, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.problem, "bad-track.json: timeline[0].drive.track: " + p.string() + ": not a file");
  EXPECT_TRUE(r.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadFileTest, ::testing::Values("folder", "device", "pipe"),
                         [](const auto& info) { return std::string(info.param); });
