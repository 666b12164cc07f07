// replay.h - replaying a recorded drive: the runner builds the whole
// scenario itself (a device with the stand-in host running and in front,
// the user's custom information file copied onto it and picked in the
// tool's first file dialog, the track log switched on) and moves the
// host's read-outs along the track, linearly between its points, while the
// real tool watches. Every alert is collected with a screenshot of its
// banner (in the result, report/replay_result.h), and a report is written.
#ifndef VTALARM_SIM_REPLAY_H
#define VTALARM_SIM_REPLAY_H

#include <cstdint>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/checker.h"
#include "points/tool_rows.h"
#include "report/replay_result.h"
#include "track/track_reader.h"

namespace sim {

// Device time after the track's last point before the tool is closed.
inline constexpr int64_t REPLAY_TAIL_MS = 3000;
// Where the custom information file lies on the device; the host's main
// file (its registry value MNAMV8), beside which its "Map" folder holds the
// maps and receives the track log.
inline constexpr const char* REPLAY_POINTS_FOLDER = "\\My Documents\\";
inline constexpr const char* REPLAY_HOST_MAIN_FILE = "\\Storage Card\\Vontra\\main.dat";
inline constexpr const char* REPLAY_MAP_FILE = "\\Storage Card\\Vontra\\Map\\kanto.map";

// The copy of the points file beside DIR/replay.json.
inline constexpr const char* REPLAY_POINTS_COPY = "replay-points.rcm";

// The note an interrupted replay leaves in its folder.
inline constexpr const char* REPLAY_INTERRUPTED_NOTE = "INTERRUPTED.txt";

// The files a replay writes in its folder (replay.json, the copy of the
// points file, the report, the alert files, the note); with them it
// claims its folders "alerts" and "device".
const std::vector<std::string>& replayFileNames();

// A problem with what the user gave (the points file, the options).
class ReplayInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

ReplayDatum defaultDatum(const Track& track);

// The timeline of a replay's scenario starts with this many steps that set
// the run up (the tool in front, the track log on, the host in front); the
// steps that follow the track come after them.
inline constexpr size_t REPLAY_SET_UP_STEPS = 3;

// The scenario a replay plays, as JSON (replay_scenario.cpp): the device,
// the host, the answers and a timeline of `drive`, `position` and `host`
// steps that follow the track. Throws ReplayInputError.
Json replayScenario(const Track& track, const ReplayOptions& options);
// The same with only the REPLAY_SET_UP_STEPS steps in its timeline; the
// track's steps follow from ReplayTrackSteps, one at a time.
Json replayScenarioSetUp(const Track& track, const ReplayOptions& options);

// The scenario of a live drive (`serve --gpsd`): a replay's set-up with no
// track, the device's local clock at localStartMs, the host showing no
// position with its indicator dark; the receiver's fixes are steps that
// come as it sends them. source names them in the description.
Json liveDriveScenario(const ReplayOptions& options, int64_t localStartMs, const std::string& source);

// The timeline steps that follow the track, made one at a time in their
// order ({"at": seconds, kind: value}, as the scenario file writes them),
// so that a long track's tens of thousands of steps are never held at once.
class ReplayTrackSteps {
 public:
  explicit ReplayTrackSteps(const Track& track);
  size_t count() const;        // how many next() gives in all
  std::optional<Json> next();  // none past the last

 private:
  const Track& track_;
  int64_t startMs_;
  size_t point_ = 0;            // the next point to make steps of
  std::optional<Json> pending_; // a point's second step
};

// Plays the track (replay_run.cpp). Throws ReplayInputError before
// anything runs; problems at run time come back in the result.
ReplayResult runReplay(const Track& track, const ReplayOptions& options);
// The same with the points file's check (checkPointsFile of
// options.points) begun already by startPointsCheck; it is waited for
// before anything else, and its problem is told where runReplay tells it.
ReplayResult runReplay(const Track& track, const ReplayOptions& options, std::future<PointsFileCheck> pointsCheck);

// The points file's check begun on a thread of its own, so that it goes on
// while the track is read (the check works on a scratch device of its own:
// no other device may be made until it is waited for); with onThread false
// it is made when waited for, in turn. The future's end waits for it.
std::future<PointsFileCheck> startPointsCheck(const std::filesystem::path& points, bool onThread);

// A list row "name,lon,lat" (UTF-8), split by the tool's own splitPointRow;
// empty when the tool would skip the row. The style is the alarm's.
std::optional<ReplayPoint> pointFromRow(const std::string& row);

}  // namespace sim

#endif
