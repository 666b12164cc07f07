// track_arguments.h - the options that say how to read a track, defined once
// for every subcommand that plays one (`replay`, `serve --track`): --start,
// --speed-kmh, --date, --trk, --from and --to, with the same meaning, help
// and checks wherever they are given (track/track_options.h reads them).
#ifndef VTALARM_SIM_CLI_TRACK_ARGUMENTS_H
#define VTALARM_SIM_CLI_TRACK_ARGUMENTS_H

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "track/track_options.h"

namespace sim {

struct TrackArguments {
  std::string start;
  double speedKmh = 0;  // 0: not given
  std::string date;
  std::string trk;
  std::string from, to;
};

// Adds the options to a subcommand; `what` says what plays the track
// ("replay", "play") in their help, which starts with `prefix` (serve's
// "a replay: ", as its other options for a replay have).
void addTrackArguments(CLI::App& cmd, TrackArguments& args, const std::string& what, const std::string& prefix = "");

// The reading options they give. Throws TrackError naming the option.
TrackReadOptions trackReadOptions(const TrackArguments& args, const TrackOptionNames& names);

// The same options as a command line passes them on (a batch's drives),
// the window --from/--to only when window is true.
std::vector<std::string> trackArgumentsPassedOn(const TrackArguments& args, bool window);

}  // namespace sim

#endif
