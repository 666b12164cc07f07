// served_replay.cpp - the scenario a served replay or live drive plays
// (and the track of a served replay, read as `replay` reads it):
// the replay's scenario of the drive (or its set-up alone), with the user's
// points file named on the command line wherever it lies.
#include <algorithm>

#include "serve/served_replay.h"
#include "track/track_options.h"

namespace sim {

ServedSource servedReplay(const Track& track, const ReplayOptions& options) {
  return servedScenario(replayScenario(track, options), options, track.file);
}

ServedTrack servedTrack(const std::filesystem::path& file, const TrackReadOptions& read, const std::string& start,
                        const ReplayOptions& options) {
  Track track = readOneDrive(file, read);
  if (!start.empty()) startTrackAt(track, start);
  ServedTrack out;
  out.driveEndMs = static_cast<uint64_t>(replayTrackStartMs(track) + track.durationMs());
  out.notes = trackNotes(track);
  out.served = servedReplay(track, options);
  return out;
}

ServedSource servedScenario(Json source, const ReplayOptions& options, const std::string& name) {
  ServedSource out;
  out.source = std::move(source);
  // The points file is the user's, so it may lie anywhere: its entry is
  // left out of the check (which allows only files beside a scenario) and
  // put back in its place as it is.
  std::error_code ec;
  std::filesystem::path points = std::filesystem::absolute(options.points, ec);
  if (ec) points = options.points;
  Json checked = out.source;
  Json kept = Json::array();
  std::vector<size_t> fromAt;
  const Json& files = out.source["device"]["files"];
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].contains("from")) fromAt.push_back(i);
    else kept.push_back(files[i]);
  }
  checked["device"]["files"] = kept;
  out.scenario = parseScenario(checked.dump(), name, points.parent_path());
  std::vector<FileEntry>& all = out.scenario.device.files;
  for (size_t i : fromAt) {
    FileEntry entry;
    entry.kind = FileEntry::Kind::From;
    entry.path = files[i]["path"].get<std::string>();
    entry.from = points;
    entry.place = "device.files[" + std::to_string(i) + "]";
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(std::min(i, all.size())), entry);
  }
  return out;
}

}  // namespace sim
