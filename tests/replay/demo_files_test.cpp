// demo_files_test.cpp - the bundled demo drive's files are what their
// generator makes; with VTA_WRITE_DEMO=1 the test writes them instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "replay/replay_demo.h"
#include "track/track_reader.h"

namespace {

std::filesystem::path sourceFile(const char* relative) { return std::filesystem::path(VTA_SOURCE_DIR) / relative; }

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(DemoFiles, areWhatTheGeneratorMakes) {
  struct File {
    const char* path;
    std::string bytes;
  } files[] = {{sim::DEMO_GPX_FILE, sim::demoGpxText()}, {sim::DEMO_RCM_FILE, sim::demoRcmBytes()}};
  const char* write = std::getenv("VTA_WRITE_DEMO");
  for (const File& f : files) {
    SCOPED_TRACE(f.path);
    if (write && std::string(write) == "1") std::ofstream(sourceFile(f.path), std::ios::binary) << f.bytes;
    EXPECT_EQ(readBytes(sourceFile(f.path)), f.bytes) << "rewrite the demo files with VTA_WRITE_DEMO=1";
  }
}

// The track reads as a drive of two segments (the underpass) in Tokyo,
// starting at 10:30 local time.
TEST(DemoFiles, trackIsADriveWithALossOfFix) {
  sim::Track t = sim::parseGpxTrack(sim::demoGpxText(), "demo.gpx");
  ASSERT_GT(t.points.size(), 100u);
  EXPECT_EQ(t.segmentOf(t.points.size() - 1), 1u);
  ASSERT_TRUE(t.startLocalMs.has_value());
  EXPECT_EQ(*t.startLocalMs % 86'400'000, (10 * 3600 + 30 * 60) * 1000LL);
  EXPECT_GT(t.durationMs(), 10 * 60 * 1000);
  EXPECT_LT(t.durationMs(), 40 * 60 * 1000);
}

}  // namespace
