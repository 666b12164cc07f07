// json_places.h - where each value of a JSON text lies: the line of every
// object member and array element, found by its place (a path such as
// `timeline[3].drive.seconds`), and the places of duplicate keys. The JSON
// library keeps no positions, so the scenario loader asks this index to
// put a line number on each problem it reports. Before the text is parsed
// its shape is checked against the limits below, so that no text costs
// more than its size in time and memory.
#ifndef VTALARM_SIM_MODEL_JSON_PLACES_H
#define VTALARM_SIM_MODEL_JSON_PLACES_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Objects and arrays nest at most this deep (a scenario needs six levels).
inline constexpr size_t MAX_JSON_DEPTH = 64;
// An object has at most this many members (a scenario's have a dozen).
inline constexpr size_t MAX_JSON_MEMBERS = 1000;
// Of keys given twice, this many are reported.
inline constexpr size_t MAX_REPORTED_DUPLICATES = 100;

struct JsonPlaces {
  struct Duplicate {
    std::string place;
    int line = 0;
  };
  std::vector<Duplicate> duplicates;  // keys given twice in one object, in text order
  // The line of a place, or of the nearest enclosing place that is known.
  int line(const std::string& place) const;

  // The values as a tree: each node's line, and its children by ".key" or
  // "[index]".
  struct Node {
    int line = 1;
  };
  std::vector<Node> nodes;                                 // [0] is the root
  std::map<std::pair<size_t, std::string>, size_t> children;  // (parent, ".key" | "[i]") -> node
};

// The place of a member `key` of the object at `parent`, and of element
// `index` of the array at `parent`.
std::string memberPlace(const std::string& parent, const std::string& key);
std::string elementPlace(const std::string& parent, size_t index);

// Indexes a text that the JSON parser has already accepted.
JsonPlaces indexJsonPlaces(const std::string& text);

// A text the parser must not be given: the byte offset and the problem
// ("a zero byte", nesting or members past the limits); none when fine.
struct JsonShapeProblem {
  size_t offset = 0;
  std::string text;
};
std::optional<JsonShapeProblem> checkJsonShape(const std::string& text);

// Line and column (both 1-based) of a 0-based byte offset into text.
struct LineColumn {
  int line = 1;
  int column = 1;
};
LineColumn lineColumnAt(const std::string& text, size_t offset);

}  // namespace sim

#endif
