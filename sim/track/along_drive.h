// along_drive.h - the places a drive passes: those within a distance of a
// track, ordered by when the drive comes closest to them. The track's positions and the places' degrees
// are taken in the same datum. A place the drive passes twice is placed
// where it first comes within the distance (at the closest point of that
// pass). Between a track's segments (a loss of fix) the drive is not taken
// to pass anything.
#ifndef VTALARM_SIM_TRACK_ALONG_DRIVE_H
#define VTALARM_SIM_TRACK_ALONG_DRIVE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "points/waypoints.h"
#include "track/track_reader.h"

namespace sim {

struct PlaceOnDrive {
  Waypoint place;
  double metres = 0;  // driven from the track's start to where it is met
  int64_t ms = 0;     // since the track's first point
};

// The places within `withinMetres` of the drive, in the order the drive
// meets them (the places' own order among equals).
std::vector<PlaceOnDrive> placesAlong(const std::vector<Waypoint>& places, const Track& track, double withinMetres);

}  // namespace sim

#endif
