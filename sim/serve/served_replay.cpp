// served_replay.cpp - the scenario a served replay or live drive plays:
// the replay's scenario of the drive (or its set-up alone), with the user's
// points file named on the command line wherever it lies.
#include <algorithm>

#include "serve/served_replay.h"

namespace sim {

ServedSource servedReplay(const Track& track, const ReplayOptions& options) {
  return servedScenario(replayScenario(track, options), options, track.file);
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
