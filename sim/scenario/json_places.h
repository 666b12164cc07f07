// json_places.h - where each value of a JSON text lies: the line of every
// object member and array element, keyed by its place (a path such as
// `timeline[3].drive.seconds`), and the places of duplicate keys. The JSON
// library keeps no positions, so the scenario loader asks this index to
// put a line number on each problem it reports.
#ifndef VTALARM_SIM_JSON_PLACES_H
#define VTALARM_SIM_JSON_PLACES_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct JsonPlaces {
  std::map<std::string, int> lines;     // place -> 1-based line ("" is the root)
  struct Duplicate {
    std::string place;
    int line = 0;
  };
  std::vector<Duplicate> duplicates;  // keys given twice in one object, in text order
  // The line of a place, or of the nearest enclosing place that is known.
  int line(const std::string& place) const;
};

// The place of a member `key` of the object at `parent`, and of element
// `index` of the array at `parent`.
std::string memberPlace(const std::string& parent, const std::string& key);
std::string elementPlace(const std::string& parent, size_t index);

// Indexes a text that the JSON parser has already accepted.
JsonPlaces indexJsonPlaces(const std::string& text);

// Line and column (both 1-based) of a 0-based byte offset into text.
struct LineColumn {
  int line = 1;
  int column = 1;
};
LineColumn lineColumnAt(const std::string& text, size_t offset);

}  // namespace sim

#endif
