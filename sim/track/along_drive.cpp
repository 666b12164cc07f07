// along_drive.cpp - places near a track: the track's pieces put in a grid
// of cells at least as wide as the distance, each place measured only
// against the pieces of its own cell.
#include "track/along_drive.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "points/points_datum.h"

namespace sim {

namespace {

constexpr double ARC_MS_PER_DEGREE_D = 3'600'000.0;

// One straight stretch between neighbouring points of a segment. A segment of a single point still
// gets a piece, so that a place near it can be found.
struct Piece {
  size_t a = 0, b = 0;  // track point indices; a == b for a lone point
};

struct Pass {
  double metres = 0;
  double ms = 0;
  double distance = 0;
};

class DriveGrid {
 public:
  // The track must hold at least one point, since the latitude range starts from its front.
  DriveGrid(const Track& track, double within) : track_(track), within_(within) {
    size_t n = track.points.size();
    for (size_t i = 0; i < n; ++i) {
      // The gap between two segments gets no piece. If points 0 to 2 form one segment and point 3
      // the next, the pieces are {0,1}, {1,2} and {3,3}.
      bool joined = i + 1 < n && !track.startsSegment(i + 1);
      if (joined) pieces_.push_back({i, i + 1});
      else if (track.startsSegment(i)) pieces_.push_back({i, i});
    }
    int32_t minLat = track.points.front().lat, maxLat = minLat;
    for (TrackPoint p : track.points) minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
    double margin = within / metresPerArcMsLat(minLat);
    // A degree of longitude is shortest farthest from the equator, so cells sized there are wide
    // enough along the whole track. The cap at 89 degrees keeps the later division away from zero
    // near a pole.
    double widest = std::max(std::abs(minLat - margin), std::abs(maxLat + margin));
    widest = std::min(widest, 89.0 * ARC_MS_PER_DEGREE_D);
    cellMetres_ = std::max(within, 100.0);
    cellLat_ = cellMetres_ / metresPerArcMsLat(0);
    cellLon_ = cellMetres_ / metresPerArcMsLon(widest);
    starts_.resize(pieces_.size());
    double driven = 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
      starts_[k] = driven;
      double length = pieceLength(k);
      driven += length;
      // Samples lie at most half a cell apart: 250 m with 100 m cells gives 6 samples, 50 m apart.
      // A piece of no length gets one.
      size_t samples = static_cast<size_t>(std::ceil(length / (cellMetres_ / 2))) + 1;
      TrackPoint a = track.points[pieces_[k].a], b = track.points[pieces_[k].b];
      for (size_t s = 0; s < samples; ++s) {
        double t = samples == 1 ? 0 : static_cast<double>(s) / static_cast<double>(samples - 1);
        int64_t cx = cellX(a.lon + t * (b.lon - a.lon)), cy = cellY(a.lat + t * (b.lat - a.lat));
        // A place within reach of the piece is at most a cell and a quarter from some sample,
        // hence at most two cells away. Entering the piece in all of these lets a lookup read a
        // single cell.
        for (int64_t dx = -2; dx <= 2; ++dx)
          for (int64_t dy = -2; dy <= 2; ++dy) {
            std::vector<uint32_t>& cell = cells_[key(cx + dx, cy + dy)];
            // Pieces are entered in ascending order, so comparing with the last entry is enough to
            // avoid duplicates, and each list stays in driving order.
            if (cell.empty() || cell.back() != k) cell.push_back(static_cast<uint32_t>(k));
          }
      }
    }
  }

  // Where the drive first comes within the distance of the place, at the
  // closest point of that pass.
  std::optional<Pass> firstPass(double lon, double lat) const {
    auto found = cells_.find(key(cellX(lon), cellY(lat)));
    if (found == cells_.end()) return std::nullopt;
    for (uint32_t k : found->second) {
      Pass p = measure(k, lon, lat);
      if (p.distance > within_) continue;
      // The pieces are in the drive's order: this is the first within.
      for (size_t j = k + 1; j < pieces_.size(); ++j) {
        Pass q = measure(j, lon, lat);
        if (q.distance > within_) break;
        if (q.distance < p.distance) p = q;
      }
      return p;
    }
    return std::nullopt;
  }

 private:
  int64_t cellX(double lon) const { return static_cast<int64_t>(std::floor(lon / cellLon_)); }
  int64_t cellY(double lat) const { return static_cast<int64_t>(std::floor(lat / cellLat_)); }
  static uint64_t key(int64_t x, int64_t y) {
    // The mask keeps the sign bits of a negative y out of x's half.
    return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xffffffffu);
  }

  double pieceLength(size_t k) const {
    TrackPoint a = track_.points[pieces_[k].a], b = track_.points[pieces_[k].b];
    double mid = (static_cast<double>(a.lat) + b.lat) / 2;
    return std::hypot((b.lon - a.lon) * metresPerArcMsLon(mid), (b.lat - a.lat) * metresPerArcMsLat(mid));
  }

  Pass measure(size_t k, double lon, double lat) const {
    TrackPoint a = track_.points[pieces_[k].a], b = track_.points[pieces_[k].b];
    double mid = (static_cast<double>(a.lat) + b.lat) / 2;
    double kx = metresPerArcMsLon(mid), ky = metresPerArcMsLat(mid);
    double bx = (b.lon - a.lon) * kx, by = (b.lat - a.lat) * ky;
    double px = (lon - a.lon) * kx, py = (lat - a.lat) * ky;
    double len2 = bx * bx + by * by;
    // Clamping makes a place beyond either end measure to that end point. A piece of no length
    // takes its first point, avoiding a division by zero.
    double t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0, 1.0) : 0.0;
    Pass p;
    p.distance = std::hypot(px - t * bx, py - t * by);
    p.metres = starts_[k] + t * std::sqrt(len2);
    p.ms = a.ms + t * (b.ms - a.ms);
    return p;
  }

  const Track& track_;
  double within_;
  double cellMetres_ = 0, cellLat_ = 0, cellLon_ = 0;
  std::vector<Piece> pieces_;
  // Metres driven before each piece, gaps between segments not counted.
  std::vector<double> starts_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
};

}  // namespace

std::vector<PlaceOnDrive> placesAlong(const std::vector<Waypoint>& places, const Track& track, double withinMetres) {
  std::vector<PlaceOnDrive> near;
  if (track.points.empty()) return near;
  DriveGrid grid(track, withinMetres);
  for (const Waypoint& w : places)
    if (std::optional<Pass> p = grid.firstPass(w.lon * ARC_MS_PER_DEGREE_D, w.lat * ARC_MS_PER_DEGREE_D))
      near.push_back({w, p->metres, static_cast<int64_t>(std::llround(p->ms))});
  std::stable_sort(near.begin(), near.end(), [](const PlaceOnDrive& x, const PlaceOnDrive& y) {
    return x.ms != y.ms ? x.ms < y.ms : x.metres < y.metres;
  });
  return near;
}

}  // namespace sim
