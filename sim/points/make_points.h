// make_points.h - a custom information file made from named places in
// degrees: each place becomes one point record, its position converted to
// the Tokyo datum the host's files hold (from the world datum with the
// tool's own conversion, or taken as it is), its name in code page 932.
//
// Nothing is changed to make a place fit: a name code page 932 cannot
// hold, one the tool would cut (more than 63 bytes) or change (line ends),
// an empty name, or a position outside the area the tool's reader accepts
// is a problem reported with the place's line, and no file is made.
#ifndef VTALARM_SIM_POINTS_MAKE_POINTS_H
#define VTALARM_SIM_POINTS_MAKE_POINTS_H

#include <optional>
#include <string>
#include <vector>

#include "points/points_datum.h"
#include "points/waypoints.h"
#include "points/rcm_writer.h"

namespace sim {

// The longest name the tool keeps whole, in code page 932 bytes.
inline constexpr size_t MAX_POINT_NAME_BYTES = 63;
// The area a point record's coordinates must lie in, bounds excluded
// (Tokyo datum, arc-milliseconds).
inline constexpr int32_t RECORD_MIN_LON = 440000000, RECORD_MAX_LON = 540000000;
inline constexpr int32_t RECORD_MIN_LAT = 72000000, RECORD_MAX_LAT = 165000000;

struct MadePoints {
  std::vector<RcmRecord> records;
  std::vector<size_t> placeOf;        // for each record, the index of its place
  std::vector<std::string> problems;  // "FILE:LINE: ..."
};

// `name` prefixes the messages (the input file as the user named it).
MadePoints makePointRecords(const std::vector<Waypoint>& places, PointDatum datum, const std::string& name);

// Why a name cannot go into a record as it is; empty when it can.
std::string nameProblem(const std::string& utf8Name);
// Why a name cannot be written in code page 932 at all (the character it
// lacks, or broken UTF-8); empty when it can.
std::string cp932Problem(const std::string& utf8Name);
// Code page 932 bytes as UTF-8 (as the tool's reader shows them); empty
// when they do not convert.
std::optional<std::string> utf8FromCp932(const std::string& bytes);
// The longest name a record's length byte can give.
inline constexpr size_t MAX_RECORD_NAME_BYTES = 255;

}  // namespace sim

#endif
