// track_options.h - the options a track is read with, as a user writes
// them: `replay`'s and `serve --track`'s --speed-kmh, --date, --trk,
// --from, --to and --start, and a scenario's `drive {track}` step's fields
// "speedKmh", "date", "trk", "from" and "to". Both are checked and turned
// into TrackReadOptions here, so that each means the same wherever it is
// given; a problem names the option as it was written there.
#ifndef VTALARM_SIM_TRACK_OPTIONS_H
#define VTALARM_SIM_TRACK_OPTIONS_H

#include <filesystem>
#include <optional>
#include <string>

#include "track/track_option_names.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

// The options as written; empty: not given.
struct TrackOptionTexts {
  std::optional<double> speedKmh;
  std::string date;  // YYYY-MM-DD
  std::string trk;   // N or NAME
  std::string from, to;  // local date-times
};

// What is wrong with a text for --date ("expected a date like
// 2009-12-18"), and for --from, --to and --start ("expected a date-time
// like 2024-05-01T09:00"); empty when it is good.
std::string trackDateProblem(const std::string& text);
std::string localDateTimeProblem(const std::string& text);
// A local date-time as --from, --to and --start take it: an ISO date-time,
// the seconds optional ("2024-05-01T09:00").
std::optional<TrackTime> parseLocalDateTime(const std::string& text);
// What is wrong with a speed; empty when it lies in MIN_SPEED_KMH..MAX_SPEED_KMH.
std::string speedKmhProblem(double kmh);

// The reading options the texts give. Throws TrackError naming the
// option as names writes it ("--date 2009-13-01: expected a date like
// 2009-12-18").
TrackReadOptions trackReadOptions(const TrackOptionTexts& texts, const TrackOptionNames& names);

// Reads a track that is to be played as one drive (`serve --track`, a
// drive step): as readTrackFile, but a log of many drives is refused with
// the drives it holds listed, each with the window that picks it.
Track readOneDrive(const std::filesystem::path& file, const TrackReadOptions& options);

// --start: gives a track timed in seconds the local date-time of its
// second 0. Throws TrackError for a bad text or a track of calendar times.
void startTrackAt(Track& track, const std::string& start);

}  // namespace sim

#endif
