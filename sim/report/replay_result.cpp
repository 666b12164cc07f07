// replay_result.cpp - what the parts of a replay's result tell of
// themselves: an alert's sound file and screenshot, where the track starts
// on the device's clock.
#include "report/replay_result.h"

#include <windows.h>

#include <cstdio>

#include "alarm/alarm_rules.h"
#include "track/track_time.h"
#include "wtext.h"

namespace sim {

// The names are built once, on the first call, and kept for the life of the program, so the
// returned view stays valid after the alert is gone.
std::string_view ReplayAlert::sound() const {
  static const std::vector<std::string> SOUNDS = [] {
    std::vector<std::string> sounds(HIGHEST_ALARM_LEVEL + 1);
    for (int n = LOWEST_ALARM_LEVEL; n <= HIGHEST_ALARM_LEVEL; ++n) {
      WCHAR path[32];
      wsprintfW(path, ALARM_SOUND_FORMAT, n);
      sounds[static_cast<size_t>(n)] = wtext::utf8(path);
    }
    return sounds;
  }();
  // A level out of range gets slot 0, which the loop leaves empty, instead of indexing past the
  // vector.
  return SOUNDS[level >= LOWEST_ALARM_LEVEL && level <= HIGHEST_ALARM_LEVEL ? static_cast<size_t>(level) : 0];
}

std::filesystem::path alertScreenshot(const std::filesystem::path& outDir, const ReplayAlert& a) {
  if (a.shot == 0) return {};
  char name[32];
  std::snprintf(name, sizeof name, "alert-%03u.png", static_cast<unsigned>(a.shot));
  return outDir / "alerts" / name;
}

int64_t replayLocalStartMs(const Track& track) {
  if (!track.startLocalMs) return parseIsoDateTime(REPLAY_DEFAULT_LOCAL_TIME)->ms;
  int64_t t0 = *track.startLocalMs - REPLAY_LEAD_IN_MS;
  // Rounds down to a whole second, also before the epoch, where plain division would round towards
  // zero: -1 gives -1000, not 0.
  return (t0 >= 0 ? t0 / 1000 : -((-t0 + 999) / 1000)) * 1000;
}

int64_t replayTrackStartMs(const Track& track) {
  if (!track.startLocalMs) return REPLAY_LEAD_IN_MS;
  // The rounding leaves 5000 to 5999 ms: a track starting at 12345 has its local start at 7000, so
  // this gives 5345.
  return *track.startLocalMs - replayLocalStartMs(track);
}

}  // namespace sim
