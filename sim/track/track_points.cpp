// track_points.cpp - the blocks of a track's points: filled, then kept as
// 16-bit offsets from their first point where every point fits, else whole.
#include "track/track_points.h"

#include <cstring>
#include <limits>

namespace sim {

namespace {

// Takes 64 bits so that the difference of two 32-bit values cannot wrap before the test; -32768
// and 32767 both still fit.
bool fitsOffset(int64_t d) { return d >= std::numeric_limits<int16_t>::min() && d <= std::numeric_limits<int16_t>::max(); }

}  // namespace

// Needs i below size(). With 40 points, i = 37 gives block 2 and k = 5; only two blocks are
// filled, so the point is open_[5].
TrackPoint TrackPoints::operator[](size_t i) const {
  size_t block = i / TRACK_BLOCK_POINTS, k = i % TRACK_BLOCK_POINTS;
  if (block == blocks_.size()) return open_[k];
  const Block& b = blocks_[block];
  if (b.whole) {
    TrackPoint p;
    // Copied out because a position in bytes_ need not be aligned for a TrackPoint.
    std::memcpy(&p, bytes_.data() + b.at + k * sizeof(TrackPoint), sizeof p);
    return p;
  }
  Offsets o;
  std::memcpy(&o, bytes_.data() + b.at + k * sizeof(Offsets), sizeof o);
  return TrackPoint{b.first.ms + o[0], b.first.lon + o[1], b.first.lat + o[2]};
}

void TrackPoints::push_back(const TrackPoint& p) {
  open_[openCount_++] = p;
  if (openCount_ == TRACK_BLOCK_POINTS) closeBlock();
}

void TrackPoints::reserve(size_t n) {
  blocks_.reserve(n / TRACK_BLOCK_POINTS);
  bytes_.reserve(n / TRACK_BLOCK_POINTS * TRACK_BLOCK_POINTS * sizeof(Offsets));
}

void TrackPoints::closeBlock() {
  const TrackPoint& first = open_[0];
  bool fits = true;
  // One point too far off makes all 16 whole: a block has a single point size, which lets
  // operator[] multiply by k.
  for (const TrackPoint& p : open_)
    fits = fits && fitsOffset(int64_t{p.ms} - first.ms) && fitsOffset(int64_t{p.lon} - first.lon) &&
           fitsOffset(int64_t{p.lat} - first.lat);
  // Must come before the points are appended, while bytes_.size() is still where they will start.
  blocks_.push_back(Block{first, static_cast<uint32_t>(bytes_.size()), !fits});
  for (const TrackPoint& p : open_) {
    if (fits) {
      Offsets o = {static_cast<int16_t>(p.ms - first.ms), static_cast<int16_t>(p.lon - first.lon),
                   static_cast<int16_t>(p.lat - first.lat)};
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&o);
      bytes_.insert(bytes_.end(), b, b + sizeof o);
    } else {
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&p);
      bytes_.insert(bytes_.end(), b, b + sizeof p);
    }
  }
  openCount_ = 0;
}

}  // namespace sim
