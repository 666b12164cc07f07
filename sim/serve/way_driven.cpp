// way_driven.cpp - the served session's record of the way driven.
#include "serve/way_driven.h"

namespace sim {

void WayDriven::note(long lon, long lat, bool lit) {
  if (!lon && !lat) return;
  if (wasLit_ && !lit) {
    // The way breaks at the last position of the fix, kept whatever the stride.
    if (skipped_) keep(*skipped_);
    skipped_.reset();
    if (!entries_.empty() && !entries_.back().gap) keep({true, 0, 0});
  }
  wasLit_ = lit;
  everLit_ = everLit_ || lit;
  if (!lit && everLit_) return;
  bool first = entries_.empty() || entries_.back().gap;
  if (!first && lon == lastLon_ && lat == lastLat_) return;
  lastLon_ = lon;
  lastLat_ = lat;
  Entry e{false, lon, lat};
  if (first || ++moves_ % stride_ == 0) {
    keep(e);
    skipped_.reset();
  } else {
    skipped_ = e;
  }
}

void WayDriven::keep(const Entry& e) {
  entries_.push_back(e);
  if (entries_.size() >= WAY_MAX_ENTRIES) thin();
}

void WayDriven::thin() {
  // Every other point of each stretch goes, its ends stay; breaks stay.
  std::vector<Entry> kept;
  kept.reserve(entries_.size() / 2 + 2);
  size_t inStretch = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    bool last = i + 1 == entries_.size() || entries_[i + 1].gap;
    if (e.gap) inStretch = 0;
    else if (inStretch++ % 2 && !last) continue;
    kept.push_back(e);
  }
  // A drive of little more than breaks: the oldest stretches go.
  while (kept.size() > WAY_MAX_ENTRIES * 3 / 4) kept.erase(kept.begin(), kept.begin() + kept.size() / 4);
  while (!kept.empty() && kept.front().gap) kept.erase(kept.begin());
  entries_ = std::move(kept);
  stride_ *= 2;
  moves_ = 0;
}

Json WayDriven::json() const {
  Json way = Json::array();
  for (const Entry& e : entries_)
    if (e.gap) way.push_back(nullptr);
    else way.push_back({e.lon, e.lat});
  return {{"way", std::move(way)}, {"lit", wasLit_}, {"everLit", everLit_}};
}

}  // namespace sim
