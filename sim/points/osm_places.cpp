// osm_places.cpp - make-points' OpenStreetMap reader (libosmium): matching
// nodes and ways, the nodes those ways need, their centres and names.
#include "points/osm_places.h"

#include <osmium/io/any_input.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/way.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "points/make_points.h"
#include "points/place_fields.h"

namespace sim {

namespace {

struct FoundWay {
  osmium::object_id_type id = 0;
  size_t rule = 0;
  std::string nameJa, name;
  std::vector<osmium::object_id_type> refs;
};

struct Location {
  double lon = 0, lat = 0;
  bool known = false;
};

// The index of the first rule the tags match.
std::optional<size_t> matchingRule(const osmium::TagList& tags, const OsmQuery& query) {
  if (tags.empty()) return std::nullopt;
  for (size_t i = 0; i < query.rules.size(); ++i) {
    const char* v = tags.get_value_by_key(query.rules[i].key.c_str());
    if (v && (!query.rules[i].value || *query.rules[i].value == v)) return i;
  }
  return std::nullopt;
}

std::string tagText(const char* v) { return v ? trimmed(v) : std::string(); }

// The first name that can be a point's name, with the rule's style after.
std::string placeName(const std::string& nameJa, const std::string& name, const OsmTagRule& rule, size_t number) {
  for (const std::string& candidate : {nameJa, name}) {
    if (candidate.empty()) continue;
    std::string withStyle = candidate + rule.style;
    if (nameProblem(withStyle).empty()) return withStyle;
  }
  return osmTagLabel(rule) + std::to_string(number) + rule.style;
}

// The centre of a way from the locations of its nodes (at least one).
Location wayCentre(const std::vector<Location>& points, bool closed) {
  double lat0 = points.front().lat * M_PI / 180.0, k = std::cos(lat0);
  if (closed && points.size() >= 4) {
    // Relative to the first node, so that the products keep their digits.
    double area = 0, cx = 0, cy = 0, lon0 = points.front().lon, lat0d = points.front().lat;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      double x0 = (points[i].lon - lon0) * k, y0 = points[i].lat - lat0d;
      double x1 = (points[i + 1].lon - lon0) * k, y1 = points[i + 1].lat - lat0d;
      double cross = x0 * y1 - x1 * y0;
      area += cross, cx += (x0 + x1) * cross, cy += (y0 + y1) * cross;
    }
    if (std::abs(area) > 1e-18) return {lon0 + cx / (3 * area) / k, lat0d + cy / (3 * area), true};
  }
  double length = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    length += std::hypot((points[i + 1].lon - points[i].lon) * k, points[i + 1].lat - points[i].lat);
  double half = length / 2;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    double step = std::hypot((points[i + 1].lon - points[i].lon) * k, points[i + 1].lat - points[i].lat);
    if (step >= half && step > 0) {
      double t = half / step;
      return {points[i].lon + t * (points[i + 1].lon - points[i].lon),
              points[i].lat + t * (points[i + 1].lat - points[i].lat), true};
    }
    half -= step;
  }
  return points.front();
}

}  // namespace

std::string osmTagLabel(const OsmTagRule& rule) {
  static const struct {
    const char* key;
    const char* value;
    const char* label;
  } labels[] = {{"railway", "level_crossing", "踏切"},   {"railway", "crossing", "踏切"},
                {"highway", "speed_camera", "オービス"}, {"highway", "traffic_signals", "信号"},
                {"highway", "crossing", "横断歩道"},     {"highway", "stop", "一時停止"},
                {"hazard", "curve", "カーブ"},           {"hazard", "school_zone", "スクールゾーン"},
                {"amenity", "school", "学校"},           {"barrier", "toll_booth", "料金所"}};
  for (const auto& l : labels)
    if (rule.key == l.key && rule.value && *rule.value == l.value) return l.label;
  return rule.value ? *rule.value : rule.key;
}

std::optional<OsmTagRule> osmTagRule(const std::string& text, std::string* problem) {
  size_t eq = text.find('=');
  OsmTagRule rule;
  rule.key = trimmed(text.substr(0, eq));
  if (eq != std::string::npos) rule.value = trimmed(text.substr(eq + 1));
  if (rule.key.empty() || (rule.value && rule.value->empty())) {
    *problem = "--tag \"" + text + "\" is no KEY=VALUE (for example railway=level_crossing) or KEY";
    return std::nullopt;
  }
  return rule;
}

std::string applyOsmStyle(const std::string& text, OsmQuery& query) {
  size_t colon = text.rfind(':');
  std::string style = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (style != "!!" && style != "!!!")
    return "--style \"" + text + "\" is no TAG:STYLE with the style !! or !!! (for example railway=level_crossing:!!)";
  std::string problem;
  std::optional<OsmTagRule> tag = osmTagRule(text.substr(0, colon), &problem);
  if (!tag) return "--style \"" + text + "\": " + problem;
  for (OsmTagRule& r : query.rules)
    if (r.key == tag->key && r.value == tag->value) {
      r.style = style;
      return "";
    }
  return "--style \"" + text + "\" names a tag no --tag gives";
}

std::optional<std::string> osmFileFormat(const std::string& head, const std::string& lowerName) {
  auto endsWith = [&](const char* tail) {
    size_t n = std::strlen(tail);
    return lowerName.size() >= n && lowerName.compare(lowerName.size() - n, n, tail) == 0;
  };
  // A PBF file starts with the length of its first blob's header, then
  // that header, whose type is "OSMHeader".
  if (head.size() >= 15 && head.compare(4, 11, "\x0a\x09OSMHeader") == 0) return "pbf";
  if (head.compare(0, 3, "BZh") == 0 && endsWith(".osm.bz2")) return "osm.bz2";
  if (head.compare(0, 2, "\x1f\x8b") == 0 && endsWith(".osm.gz")) return "osm.gz";
  size_t first = head.find('<');
  if (first != std::string::npos && head.find_first_not_of(" \t\r\n\xef\xbb\xbf") == first) {
    size_t osm = head.find("<osm");
    if (osm != std::string::npos && (osm == first || head.compare(first, 5, "<?xml") == 0) &&
        head.find("<gpx") == std::string::npos && head.find("<kml") == std::string::npos)
      return "osm";
    // A long comment before the root: the name says what it is.
    if (endsWith(".osm")) return "osm";
  }
  return std::nullopt;
}

WaypointFile readOsmPlaces(const std::filesystem::path& file, const std::string& name, const std::string& format,
                           const OsmQuery& query) {
  WaypointFile out;
  out.openStreetMap = true;
  std::vector<FoundWay> ways;
  std::vector<Waypoint> nodes;
  std::vector<size_t> nodeRules;
  std::vector<osmium::object_id_type> needed;
  std::vector<Location> located;
  try {
    osmium::io::File input(file.string(), format);
    {
      osmium::io::Reader reader(input, osmium::osm_entity_bits::way, osmium::io::read_meta::no);
      while (osmium::memory::Buffer buffer = reader.read())
        for (auto it = buffer.begin<osmium::Way>(); it != buffer.end<osmium::Way>(); ++it) {
          std::optional<size_t> rule = matchingRule(it->tags(), query);
          if (!rule || it->nodes().empty()) continue;
          FoundWay w{it->id(), *rule, tagText(it->tags()["name:ja"]), tagText(it->tags()["name"]), {}};
          for (const osmium::NodeRef& r : it->nodes()) w.refs.push_back(r.ref());
          needed.insert(needed.end(), w.refs.begin(), w.refs.end());
          ways.push_back(std::move(w));
        }
      reader.close();
    }
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    located.resize(needed.size());
    osmium::io::Reader reader(input, osmium::osm_entity_bits::node, osmium::io::read_meta::no);
    std::vector<size_t> numbers(query.rules.size(), 0);
    while (osmium::memory::Buffer buffer = reader.read())
      for (auto it = buffer.begin<osmium::Node>(); it != buffer.end<osmium::Node>(); ++it) {
        if (!needed.empty()) {
          auto at = std::lower_bound(needed.begin(), needed.end(), it->id());
          if (at != needed.end() && *at == it->id() && it->location().valid())
            located[static_cast<size_t>(at - needed.begin())] = {it->location().lon(), it->location().lat(), true};
        }
        std::optional<size_t> rule = matchingRule(it->tags(), query);
        if (!rule) continue;
        Waypoint w;
        w.at = "node " + std::to_string(it->id());
        if (!it->location().valid()) {
          out.problems.push_back(name + ": " + w.at + ": the node has no valid position");
          continue;
        }
        w.lon = it->location().lon();
        w.lat = it->location().lat();
        w.name = placeName(tagText(it->tags()["name:ja"]), tagText(it->tags()["name"]), query.rules[*rule],
                           ++numbers[*rule]);
        out.points.push_back(std::move(w));
      }
    reader.close();
    for (const FoundWay& way : ways) {
      Waypoint w;
      w.at = "way " + std::to_string(way.id);
      std::vector<Location> points;
      for (osmium::object_id_type ref : way.refs) {
        const Location& l = located[static_cast<size_t>(std::lower_bound(needed.begin(), needed.end(), ref) - needed.begin())];
        if (l.known) points.push_back(l);
      }
      if (points.empty()) {
        out.problems.push_back(name + ": " + w.at + ": none of the way's nodes is in the file");
        continue;
      }
      Location c = wayCentre(points, way.refs.size() >= 4 && way.refs.front() == way.refs.back() &&
                                         points.size() == way.refs.size());
      w.lon = c.lon;
      w.lat = c.lat;
      w.name = placeName(way.nameJa, way.name, query.rules[way.rule], ++numbers[way.rule]);
      out.points.push_back(std::move(w));
    }
  } catch (const std::exception& e) {
    out = WaypointFile{};
    out.openStreetMap = true;
    out.failure = name + ": this OpenStreetMap file cannot be read through (cut short or damaged?): " + e.what();
    return out;
  }
  if (out.points.empty() && out.problems.empty()) {
    std::string tags;
    for (const OsmTagRule& r : query.rules) tags += (tags.empty() ? "" : ", ") + r.key + (r.value ? "=" + *r.value : "");
    out.failure = name + ": no place found: no node or way has the tag " + tags;
  }
  return out;
}

}  // namespace sim
