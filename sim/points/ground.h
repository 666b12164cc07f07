// ground.h - distances on the ground (the report's, and the times of a track
// driven at a speed), on the WGS84 ellipsoid with GeographicLib's geodesics:
// between positions of the Tokyo datum (as the tool and its points hold
// them), taken to the world datum with the tool's own conversion solved
// backwards, and the ground radii of a ring the tool draws in its own
// measure, which stretches a latitude difference more than a longitude one.
#ifndef VTALARM_SIM_POINTS_GROUND_H
#define VTALARM_SIM_POINTS_GROUND_H

#include "points/points_datum.h"

namespace sim {

// Metres along the geodesic between two world-datum positions (degrees).
double geodesicMetres(DegreesPosition a, DegreesPosition b);
// Metres on the ground between two Tokyo-datum positions.
double groundMetres(ArcMsPosition tokyoA, ArcMsPosition tokyoB);

// Where a ring of the tool's threshold (its own distance units) lies on
// the ground around a point: metres to it due north and due east.
struct RingRadii {
  double northSouth = 0, eastWest = 0;
};
RingRadii ringGroundRadii(ArcMsPosition tokyoPoint, int threshold);

}  // namespace sim

#endif
