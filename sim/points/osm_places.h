// osm_places.h - places from OpenStreetMap files (.osm.pbf, .osm XML,
// .osm.bz2, .osm.gz) through libosmium, streamed: the file is read twice
// (first its ways, then its nodes), and what is held is the places found
// and the nodes of the ways found, so a country's extract of gigabytes
// goes through in bounded memory.
//
// A place is a node, or the centre of a way, with a tag the query names
// ("railway=level_crossing", or a key alone for any value): for a closed
// way the centre of its area, for an open one the point halfway along it.
// Nodes come first, then ways, each in the file's order. Its name is the
// first of name:ja, name and a name made from the tag ("踏切1", "オービス2",
// numbered per tag in that order) that can be a point's name, followed by
// the tag's alarm style ("!!" or "!!!") when the query gives one.
#ifndef VTALARM_SIM_POINTS_OSM_PLACES_H
#define VTALARM_SIM_POINTS_OSM_PLACES_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "points/waypoints.h"

namespace sim {

struct OsmTagRule {
  std::string key;
  std::optional<std::string> value;  // empty: any value
  std::string style;                 // "", "!!" or "!!!", put after the name
};

struct OsmQuery {
  std::vector<OsmTagRule> rules;  // the first that matches an element gives its place
};

// "KEY=VALUE" or "KEY" for --tag; a problem text when it is neither.
std::optional<OsmTagRule> osmTagRule(const std::string& text, std::string* problem);
// "KEY=VALUE:STYLE" or "KEY:STYLE" for --style, given to the rule of that
// tag (which must be one of --tag's); empty when it is, else the problem.
std::string applyOsmStyle(const std::string& text, OsmQuery& query);

// How much of a file's start osmFileFormat looks at.
inline constexpr size_t OSM_HEAD_BYTES = 512;
// libosmium's name of the format ("pbf", "osm", "osm.bz2", "osm.gz") when
// the first bytes say this is an OpenStreetMap file (for compressed XML
// with the lower-case file name ending in ".osm.bz2" or ".osm.gz"; for XML
// whose root the first bytes do not reach, in ".osm").
std::optional<std::string> osmFileFormat(const std::string& head, const std::string& lowerName);

// The places of the file; a file libosmium cannot read through (cut short,
// damaged) is the failure, naming the file.
WaypointFile readOsmPlaces(const std::filesystem::path& file, const std::string& name, const std::string& format,
                           const OsmQuery& query);

// The name made for a place of a tag: "踏切" for railway=level_crossing,
// "オービス" for highway=speed_camera, ..., else the value (the key when
// any value matches); numbered after.
std::string osmTagLabel(const OsmTagRule& rule);

}  // namespace sim

#endif
