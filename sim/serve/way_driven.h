// way_driven.h - the way the host was driven since the session began, as
// the page's plot draws it: a point each time the position moved while the
// fix indicator was on (or before it was ever on), broken where the fix was
// lost. Bounded whatever the length of the drive: when WAY_MAX_ENTRIES is
// reached every other point goes and only every other move is kept from
// then on, so the points stay evenly spread over the drive.
#ifndef VTALARM_SIM_SERVE_WAY_DRIVEN_H
#define VTALARM_SIM_SERVE_WAY_DRIVEN_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "scenario/scenario.h"

namespace sim {

// At most this many entries (points and breaks), about 400 KB of JSON: a
// 23-hour drive at one fix a second keeps a point at least every 4 s.
inline constexpr size_t WAY_MAX_ENTRIES = 20'000;

class WayDriven {
 public:
  // The host's position (in the tool's datum) and its fix indicator, at
  // each look; lon = lat = 0 is no position yet.
  void note(long lon, long lat, bool lit);
  // {"way": [[lon, lat], ..., null, ...], "lit", "everLit"}: null where the
  // fix was lost; the way ends at the latest position kept, which the
  // page's next state continues, and lit and everLit are the indicator as
  // last seen and whether it was ever on.
  Json json() const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    bool gap = false;
    long lon = 0, lat = 0;
  };
  void keep(const Entry& e);
  void thin();

  std::vector<Entry> entries_;
  std::optional<Entry> skipped_;  // the latest move not kept (the stride)
  long lastLon_ = 0, lastLat_ = 0;
  bool wasLit_ = false, everLit_ = false;
  uint64_t stride_ = 1, moves_ = 0;
};

}  // namespace sim

#endif
