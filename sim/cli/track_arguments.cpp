// track_arguments.cpp - the options that say how to read a track, for every
// subcommand that plays one (see track_arguments.h).
#include "cli/track_arguments.h"

#include "replay/replay.h"

namespace sim {

// Carries the track-reading options from the command line to their two uses. addTrackArguments
// binds them to a TrackArguments, which must outlive the parsing as CLI11 writes into it by
// reference. After that, trackReadOptions turns the values into reading options, and
// trackArgumentsPassedOn turns them back into command-line words. In both, a speed of 0 means not
// given.
void addTrackArguments(CLI::App& cmd, TrackArguments& args, const std::string& what, const std::string& prefix) {
  cmd.add_option("--start", args.start,
                 prefix + "for a track timed in seconds: the local date-time (Japan) of its second 0 (default: the "
                 "device's clock starts at " + std::string(REPLAY_DEFAULT_LOCAL_TIME) + ")")
      ->type_name("DATE-TIME");
  cmd.add_option("--speed-kmh", args.speedKmh,
                 prefix + "drive a route, a track without times or a KML line string at this speed along its points, from "
                 "--start (its times are made up; a track with times is refused)")
      ->check(CLI::Range(MIN_SPEED_KMH, MAX_SPEED_KMH))
      ->type_name("N");
  cmd.add_option("--date", args.date,
                 prefix + "the day (UTC) of an NMEA log whose sentences give only times of day (GGA without RMC)")
      ->type_name("YYYY-MM-DD");
  cmd.add_option("--trk", args.trk,
                 prefix + "the track of a GPX file to " + what + ", by its number from 1 or its name (default: all; the "
                 "longest when they overlap in time)")
      ->type_name("N|NAME");
  cmd.add_option("--from", args.from, prefix + what + " only the points from this local date-time (Japan) on")
      ->type_name("DATE-TIME");
  cmd.add_option("--to", args.to, prefix + what + " only the points up to this local date-time (Japan)")->type_name("DATE-TIME");
}

// Leaves out args.start, so a caller that needs it must pass it on separately, as serveCommand
// does.
TrackReadOptions trackReadOptions(const TrackArguments& args, const TrackOptionNames& names) {
  TrackOptionTexts texts;
  if (args.speedKmh > 0) texts.speedKmh = args.speedKmh;
  texts.date = args.date;
  texts.trk = args.trk;
  texts.from = args.from;
  texts.to = args.to;
  // Not recursion: the type of texts picks the overload from track/track_options.h.
  return trackReadOptions(texts, names);
}

// Names and values alternate in one flat list: a start S and a trk 2 give --start, S, --trk, 2.
// With window false, a lone --from gives an empty list.
std::vector<std::string> trackArgumentsPassedOn(const TrackArguments& args, bool window) {
  std::vector<std::string> out;
  if (!args.start.empty()) out.insert(out.end(), {"--start", args.start});
  // std::to_string writes six decimals, so 40 is passed on as 40.000000.
  if (args.speedKmh > 0) out.insert(out.end(), {"--speed-kmh", std::to_string(args.speedKmh)});
  if (!args.date.empty()) out.insert(out.end(), {"--date", args.date});
  if (!args.trk.empty()) out.insert(out.end(), {"--trk", args.trk});
  if (window && !args.from.empty()) out.insert(out.end(), {"--from", args.from});
  if (window && !args.to.empty()) out.insert(out.end(), {"--to", args.to});
  return out;
}

}  // namespace sim
