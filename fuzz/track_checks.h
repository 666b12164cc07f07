// track_checks.h - what a track the runner's readers give must keep,
// checked by both track fuzz targets: at least one point, times from 0
// that never go back and stay within MAX_TRACK_MS, positions inside the
// accepted range, segments that start at the first point and go forward,
// each holding a point. A broken promise is a finding: it aborts.
#ifndef VTALARM_FUZZ_TRACK_CHECKS_H
#define VTALARM_FUZZ_TRACK_CHECKS_H

#include "track/track_reader.h"

namespace fuzzsupport {

void checkTrackPromises(const sim::Track& track);

}  // namespace fuzzsupport

#endif
