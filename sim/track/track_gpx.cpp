// track_gpx.cpp - the GPX track reader (pugixml): <gpx>/<trk>/<trkseg>/
// <trkpt lat lon> with <time>, as described in track_reader.h. Elements
// are named in messages with the line they start on.
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "points/file_kind.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

// The name without a namespace prefix.
const char* localName(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool named(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node c : node.children())
    if (named(c, name)) return c;
  return {};
}

// Line numbers of offsets into the text. Elements are looked up in
// document order, so counting goes on from the last offset asked for.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text) : text_(text) {}
  int lineAt(ptrdiff_t offset) {
    if (offset < 0) return 0;
    size_t end = std::min(text_.size(), static_cast<size_t>(offset));
    if (end < at_) at_ = 0, line_ = 1;
    line_ += static_cast<int>(std::count(text_.begin() + static_cast<ptrdiff_t>(at_),
                                         text_.begin() + static_cast<ptrdiff_t>(end), '\n'));
    at_ = end;
    return line_;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
  int line_ = 1;
};

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

Track parseGpxTrack(const std::string& text, const std::string& name) {
  Track track;
  track.file = name;
  track.format = TrackFormat::Gpx;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  LineCounter lines(text);
  if (!parsed)
    throw TrackError(name + ":" + std::to_string(lines.lineAt(parsed.status == pugi::status_no_document_element ? 0 : parsed.offset)) + ": " +
                     xmlProblemText(parsed.status, parsed.offset, text));
  pugi::xml_node root = doc.document_element();
  auto at = [&](const pugi::xml_node& node) { return name + ":" + std::to_string(lines.lineAt(node.offset_debug())); };
  if (!named(root, "gpx"))
    throw TrackError(at(root) + ": expected the document element <gpx>, found <" + std::string(root.name()) + ">");
  TrackCollector collector(track);
  int segment = 0;
  for (pugi::xml_node trk : root.children()) {
    if (!named(trk, "trk")) continue;
    for (pugi::xml_node seg : trk.children()) {
      if (!named(seg, "trkseg")) continue;
      bool any = false;
      for (pugi::xml_node pt : seg.children()) {
        if (!named(pt, "trkpt")) continue;
        std::string where = at(pt) + ": <" + std::string(pt.name()) + ">";
        pugi::xml_attribute latAttr = pt.attribute("lat"), lonAttr = pt.attribute("lon");
        if (!latAttr || !lonAttr)
          throw TrackError(where + " needs both attributes lat and lon (decimal degrees)");
        std::string latText = trimmed(latAttr.value()), lonText = trimmed(lonAttr.value());
        std::optional<int64_t> lat = degreesArcMs(latText), lon = degreesArcMs(lonText);
        if (!lat) throw TrackError(where + ": expected decimal degrees for lat, got \"" + latText + "\"");
        if (!lon) throw TrackError(where + ": expected decimal degrees for lon, got \"" + lonText + "\"");
        pugi::xml_node time = child(pt, "time");
        if (!time) throw TrackError(where + " has no <time>: a replay needs the time of every point");
        std::string timeText = trimmed(time.child_value());
        std::optional<TrackTime> t = parseIsoDateTime(timeText);
        if (!t)
          throw TrackError(at(time) + ": <" + std::string(time.name()) +
                           ">: expected a date-time like \"2009-12-18T01:30:05Z\", got \"" + timeText + "\"");
        collector.add(where, lines.lineAt(pt.offset_debug()), deviceLocalMs(*t), true, *lon, *lat, lonText, latText,
                      segment, timeText);
        any = true;
      }
      if (any) ++segment;
    }
  }
  collector.finish("no <trk>/<trkseg>/<trkpt> element in the file (routes and waypoints are not tracks)");
  return track;
}

}  // namespace sim
