// waypoints.h - named places for make-points, in degrees, from the lists
// people keep: GPX waypoints, KML placemarks (also inside a KMZ archive),
// CSV (also gpsbabel's unicsv) and OpenStreetMap files (points/osm_places.h).
// The kind is told from the bytes (a ".gpx", ".kml" or ".csv" name settles
// it for text).
//
// GPX: every <wpt lat lon>; its <name>, else its <desc>, <cmt> or <type>,
// else "地点N" (N: its number among the file's waypoints), with a note.
//
// KML: every <Placemark> with a <Point> (its first, in a MultiGeometry);
// its <name>, else "地点N", with a note. Placemarks without a point are
// passed over with a note. A KMZ archive's doc.kml (else its first .kml).
//
// CSV: UTF-8 or code page 932 (told from the bytes: text that is valid
// UTF-8 is UTF-8), read as the runner's CSV (files/csv.h: separators,
// quotes, line ends, comments). A first line naming the columns name, lat
// and lon (the names files/csv.h lists, English or Japanese; any order,
// other columns passed over, as in unicsv's "No,Latitude,Longitude,Name")
// or none, when the columns are name, lat, lon. A quote never closed is the
// file's failure (it would take in every line after it).
//
// A place that cannot be read (a bad number, too few fields) is a problem
// of its own; a file that cannot be read at all is the file's failure.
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
  std::string at;    // where it is, when not a line ("node 123" of an OpenStreetMap file)
};

// "FILE:LINE" or "FILE: node 123": how messages name where a place is.
std::string placeWhere(const std::string& file, const Waypoint& w);

struct WaypointFile {
  std::vector<Waypoint> points;
  std::vector<std::string> problems;  // "FILE:LINE: ...", one a place that cannot be read
  std::vector<std::string> notes;     // "FILE:LINE: ...", what was made up or passed over
  std::string failure;                // the file as a whole cannot be read (then no points)
  bool openStreetMap = false;         // read as an OpenStreetMap file
};

struct OsmQuery;

// Reads any of the kinds above; an OpenStreetMap file only with a query
// that names at least one tag (else the failure says to give --tag).
WaypointFile readWaypointFile(const std::filesystem::path& file, const std::string& name, const OsmQuery* osm = nullptr);
WaypointFile parseGpxWaypoints(const std::string& text, const std::string& name);
WaypointFile parseKmlWaypoints(const std::string& text, const std::string& name);
WaypointFile parseCsvWaypoints(const std::string& bytes, const std::string& name);
// The KML text of a KMZ archive's bytes, and the name of its entry; empty
// with *problem set when there is none.
std::optional<std::string> kmlOfKmz(const std::string& bytes, std::string* entry, std::string* problem);

// A name for a place that has none: "地点N".
std::string madePlaceName(size_t number);

}  // namespace sim

#endif
