// track_points.h - a track's points, kept small: a long drive holds tens
// of thousands of them for the whole replay. They go in blocks of
// TRACK_BLOCK_POINTS. A block whose points all lie within 16 bits of its
// first point's time and position (a drive's usual block: 16 seconds at
// 1 Hz moving less than a kilometre) keeps each point as three 16-bit
// offsets from that first point, 6 bytes instead of 12; any other block
// keeps its points whole. Every point reads back exactly as it was put in,
// in constant time, and by value: there is no stored point to point at.
#ifndef VTALARM_SIM_TRACK_TRACK_POINTS_H
#define VTALARM_SIM_TRACK_TRACK_POINTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace sim {

// A long track holds many (a track lasts at most MAX_TRACK_MS, which its
// times since the first point fit in 32 bits).
struct TrackPoint {
  int32_t ms = 0;    // since the track's first point
  int32_t lon = 0;   // arc-milliseconds, in the file's own datum
  int32_t lat = 0;
};

inline constexpr size_t TRACK_BLOCK_POINTS = 16;

class TrackPoints {
 public:
  size_t size() const { return blocks_.size() * TRACK_BLOCK_POINTS + openCount_; }
  bool empty() const { return size() == 0; }
  TrackPoint operator[](size_t i) const;
  TrackPoint front() const { return (*this)[0]; }
  TrackPoint back() const { return (*this)[size() - 1]; }
  void push_back(const TrackPoint& p);
  // Room for n points in all, as if every block takes its small form.
  void reserve(size_t n);

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TrackPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TrackPoint;
    const_iterator() = default;
    const_iterator(const TrackPoints* points, size_t i) : points_(points), i_(i) {}
    TrackPoint operator*() const { return (*points_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const TrackPoints* points_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  // A filled block: its first point, where its points start in bytes_,
  // and whether they are whole points or offsets from the first.
  struct Block {
    TrackPoint first;
    uint32_t at;
    bool whole;
  };
  using Offsets = std::array<int16_t, 3>;  // ms, lon, lat
  void closeBlock();

  std::vector<Block> blocks_;
  std::vector<unsigned char> bytes_;  // the filled blocks' points, block after block
  std::array<TrackPoint, TRACK_BLOCK_POINTS> open_{};  // the last block, not filled yet
  size_t openCount_ = 0;
};

}  // namespace sim

#endif
