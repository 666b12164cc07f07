// drive_and_replay_test.cpp - one track file, two players: a scenario's
// `drive {track}` step and `replay` read it with the same reader and show
// the host the same positions at the track's points, for GPX and CSV
// files alike.
#include <gtest/gtest.h>

#include <fstream>

#include "device_fixture.h"
#include "programs/host/host.h"
#include "replay/replay.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "track/track_reader.h"

namespace {

constexpr double DRIVE_STEP_AT_S = 2;
// The host is looked at this long after each point's time, when every
// update due at that time has been shown.
constexpr uint64_t LOOK_AFTER_MS = 1;

struct Shown {
  uint64_t afterMs;  // after the track's own origin
  int32_t lon, lat;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Shown& s) { return o << s.afterMs << " ms " << s.lon << "," << s.lat; }

// Plays the scenario and reads the host's position at origin + each
// point's time.
std::vector<Shown> playAndLook(const sim::Scenario& scenario, const sim::Track& track, uint64_t origin) {
  std::vector<Shown> seen;
  sim::RunOptions options;
  options.beforeStart = [&] {
    for (sim::TrackPoint p : track.points) {
      uint64_t after = static_cast<uint64_t>(p.ms);
      dev::device().schedule(origin + after + LOOK_AFTER_MS, 0, "look", [&seen, after] {
        const host::HostState& h = host::hostState();
        seen.push_back({after, h.lon, h.lat});
      });
    }
  };
  sim::RunResult r = sim::runScenario(scenario, options);
  EXPECT_EQ(r.status, 0) << r.problem;
  return seen;
}

class DriveAndReplayTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
    return dir.path() / name;
  }
  testsupport::TempDir dir;
};

// Points that differ from one to the next; a repeated time (the later
// point wins) and, in GPX, a second segment.
const char* const GPX_TRACK =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n"
    "<trkpt lat=\"35.6\" lon=\"139.7\"><time>2009-12-18T01:30:00.250Z</time></trkpt>\n"
    "<trkpt lat=\"35.601\" lon=\"139.702\"><time>2009-12-18T01:30:03.250Z</time></trkpt>\n"
    "<trkpt lat=\"35.602\" lon=\"139.703\"><time>2009-12-18T01:30:03.250Z</time></trkpt>\n"
    "</trkseg><trkseg>\n"
    "<trkpt lat=\"35.61\" lon=\"139.71\"><time>2009-12-18T01:30:09Z</time></trkpt>\n"
    "<trkpt lat=\"35.612\" lon=\"139.711\"><time>2009-12-18T01:30:10.5Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";
// Every way a CSV line writes a coordinate, a header, a comment, and a
// first point that is not at 0 s.
const char* const CSV_TRACK =
    "time,lon,lat\n"
    "# from the car\n"
    "2.5,503000000,128000000\n"
    "4,139.7222,35.5836\n"
    "4,139°43′21.00,35°33′21.00\r\n"
    "7.25,503004000,128003000\n";

TEST_P(DriveAndReplayTest, showTheSamePositionsAtTheTracksPoints) {
  std::string name = GetParam();
  std::filesystem::path file = write(name, name == "track.gpx" ? GPX_TRACK : CSV_TRACK);
  sim::Track track = sim::readTrackFile(file);
  ASSERT_GE(track.points.size(), 4u);

  // The scenario step: a track timed in seconds plays on its own origin
  // from the step; one with calendar times starts at its first point.
  sim::Json driving = {
      {"host", {{"running", true}}},
      {"timeline", {{{"at", DRIVE_STEP_AT_S}, {"drive", {{"track", name}}}}}},
      {"end", DRIVE_STEP_AT_S + 15},
  };
  sim::Scenario drive = sim::parseScenario(driving.dump(), (dir.path() / "drive.json").string(), dir.path());
  uint64_t driveOrigin = static_cast<uint64_t>(DRIVE_STEP_AT_S * 1000) +
                         static_cast<uint64_t>(track.startLocalMs ? 0 : track.firstMs);
  std::vector<Shown> byDrive = playAndLook(drive, track, driveOrigin);

  // The replay's own scenario, as `replay` plays it.
  sim::ReplayOptions options;
  options.points = write("points.rcm", "");
  sim::Scenario replay = sim::parseScenario(sim::replayScenario(track, options).dump(),
                                            (dir.path() / "replay.json").string(), dir.path());
  std::vector<Shown> byReplay = playAndLook(replay, track, static_cast<uint64_t>(sim::replayTrackStartMs(track)));

  // Both show every point from its time on (of two at one time, the later).
  std::vector<Shown> expected;
  for (size_t i = 0; i < track.points.size(); ++i) {
    size_t shown = i + 1 < track.points.size() && track.points[i + 1].ms == track.points[i].ms ? i + 1 : i;
    expected.push_back({static_cast<uint64_t>(track.points[i].ms), track.points[shown].lon, track.points[shown].lat});
  }
  EXPECT_EQ(byDrive, expected);
  EXPECT_EQ(byReplay, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, DriveAndReplayTest, ::testing::Values("track.gpx", "track.csv"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

}  // namespace
