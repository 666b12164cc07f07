// served_replay.h - the scenario of `serve --points FILE --track TRACK`
// and of `serve --points FILE --gpsd`.
#ifndef VTALARM_SIM_SERVE_SERVED_REPLAY_H
#define VTALARM_SIM_SERVE_SERVED_REPLAY_H

#include "replay/replay.h"
#include "scenario/scenario.h"

namespace sim {

struct ServedSource {
  Json source;        // the scenario's JSON (what a saved session starts from)
  Scenario scenario;  // the same, checked and loaded
};

// The replay's scenario of the drive. The points file may lie anywhere (it
// is the user's, named on the command line); the session reads it where it
// is. Throws as replayScenario and parseScenario do.
ServedSource servedReplay(const Track& track, const ReplayOptions& options);
// `serve --track`'s drive: the track read as one drive with the options
// given (track/track_options.h: a log of many is refused), given the start
// --start names (a track timed in seconds; empty: the default), and its
// scenario. Throws as readOneDrive, startTrackAt and servedReplay do.
struct ServedTrack {
  ServedSource served;
  uint64_t driveEndMs = 0;         // the device time of the track's last point
  std::vector<std::string> notes;  // how the track was read (trackNotes)
};
ServedTrack servedTrack(const std::filesystem::path& file, const TrackReadOptions& read, const std::string& start,
                        const ReplayOptions& options);
// The same for a replay-made scenario's JSON (liveDriveScenario's, for
// `serve --gpsd`); name stands for its file in messages.
ServedSource servedScenario(Json source, const ReplayOptions& options, const std::string& name);

}  // namespace sim

#endif
