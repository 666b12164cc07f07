// waypoints.h - named places for make-points, read from a GPX file's
// waypoints (<wpt lat lon> with <name>) or a CSV file of "name,lat,lon"
// lines, in degrees.
//
// CSV: a first line naming the columns ("name", "lat" or "latitude",
// "lon", "lng", "long" or "longitude", any order, case ignored, other
// columns passed over) or none, when the columns are name, lat, lon. A
// field may be quoted ("Tokyo, Station"), with "" for a quote inside.
// Blank lines, lines starting with '#', a UTF-8 byte order mark and
// carriage returns are passed over.
#ifndef VTALARM_SIM_POINTS_WAYPOINTS_H
#define VTALARM_SIM_POINTS_WAYPOINTS_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Waypoint {
  std::string name;  // UTF-8
  double lat = 0;    // degrees
  double lon = 0;
  int line = 0;      // where it is written
};

struct WaypointFile {
  std::vector<Waypoint> points;
  std::vector<std::string> problems;  // "FILE:LINE: ..."; none when all is well
};

// GPX when the name ends in ".gpx" or the text starts with '<', else CSV.
WaypointFile readWaypointFile(const std::filesystem::path& file, const std::string& name);
WaypointFile parseGpxWaypoints(const std::string& text, const std::string& name);
WaypointFile parseCsvWaypoints(const std::string& text, const std::string& name);

// One CSV line split into fields (quotes as above).
std::vector<std::string> splitCsvLine(const std::string& line);
// A field as CSV writes it: quoted when it holds a comma, a quote or a
// line end.
std::string csvField(const std::string& text);

}  // namespace sim

#endif
