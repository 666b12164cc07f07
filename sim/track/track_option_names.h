// track_option_names.h - what the options a track is read with are called
// where a user gives them, so that a message names the one to give or
// mend as it is written there: the command line's options (`replay`,
// `serve --track`) or a scenario's `drive {track}` fields.
#ifndef VTALARM_SIM_TRACK_OPTION_NAMES_H
#define VTALARM_SIM_TRACK_OPTION_NAMES_H

#include <string>

namespace sim {

enum class TrackOption { SpeedKmh, Date, Trk, From, To };

struct TrackOptionNames {
  // A drive step's fields ("speedKmh"), else the command line's options
  // (--speed-kmh).
  bool fields = false;
  // What a log too long for one drive is told to do (the text in brackets).
  const char* longLog = "a log of many drives: `replay` splits it into its drives, or pick a window with --from and --to";
  // The option as written: `--speed-kmh`, `"speedKmh"`.
  std::string name(TrackOption option) const;
  // The option with a value: `--date YYYY-MM-DD`, `"date": "YYYY-MM-DD"`
  // (a number's value unquoted: `"speedKmh": N`).
  std::string with(TrackOption option, const std::string& value) const;
};

// `replay`'s options, which a long log is split by.
inline const TrackOptionNames REPLAY_TRACK_OPTIONS{};
// `serve --track`'s, which plays one drive.
inline const TrackOptionNames SERVE_TRACK_OPTIONS{
    false, "a log of many drives: serve plays one; pick it with --from and --to, or replay them all with `replay`"};
// A scenario's drive step's, which is one drive.
inline const TrackOptionNames DRIVE_STEP_FIELDS{
    true, "a log of many drives: a drive step is one drive; pick it with \"from\" and \"to\""};

}  // namespace sim

#endif
