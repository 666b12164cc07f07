// waypoints.cpp - the GPX and CSV waypoint readers of make-points.
#include "points/waypoints.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "points/file_kind.h"

namespace sim {

namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of UTF-8 text give where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Decimal degrees ("35.6586", "-139", "1e1"); nothing else, nothing after.
std::optional<double> degrees(const std::string& text) {
  // Blanks around the number are allowed; an empty text or one longer than 40 characters is
  // refused before any parsing.
  std::string t = trimmed(text);
  if (t.empty() || t.size() > 40) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "35.6N" ends early and is refused here,
  // as are "inf" and "nan".
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  // strtod also takes hexadecimal, so "0x10" would pass as 16; the character check refuses it for
  // its x.
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr("+-.eE", c)) return std::nullopt;
  return v;
}

// Adds either one point or one problem: a bad latitude returns before the longitude is judged. The
// bounds themselves are accepted, and the name is stored as given.
void addPoint(WaypointFile& out, const std::string& where, int line, const std::string& name, const std::string& latText,
              const std::string& lonText) {
  std::optional<double> lat = degrees(latText), lon = degrees(lonText);
  if (!lat || *lat < -90 || *lat > 90) {
    out.problems.push_back(where + ": the latitude \"" + trimmed(latText) + "\" is no number of degrees from -90 to 90");
    return;
  }
  if (!lon || *lon < -180 || *lon > 180) {
    out.problems.push_back(where + ": the longitude \"" + trimmed(lonText) + "\" is no number of degrees from -180 to 180");
    return;
  }
  out.points.push_back({name, *lat, *lon, line});
}

// The name without a namespace prefix.
const char* localName(const pugi::xml_node& node) {
  const char* n = node.name();
  const char* colon = std::strrchr(n, ':');
  return colon ? colon + 1 : n;
}

bool named(const pugi::xml_node& node, const char* n) {
  return node.type() == pugi::node_element && std::strcmp(localName(node), n) == 0;
}

int lineAt(const std::string& text, ptrdiff_t offset) {
  size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n'));
}

}  // namespace

// Walks the line once with two flags: quoted while between quotes, wasQuoted until the field ends.
// For example, a, "x, ""y""" gives the fields a and x, "y". The line end must already be removed,
// and an empty line gives one empty field.
std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // A doubled quote adds one quote and skips the second, which would otherwise close the
      // field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"' && trimmed(field).empty()) {
      // Drops the blanks gathered between the comma and the opening quote. A quote after other
      // text does not get here and stays an ordinary character.
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == ',') {
      // Quoted fields keep their inner leading and trailing blanks; others are trimmed.
      fields.push_back(wasQuoted ? field : trimmed(field));
      field.clear();
      wasQuoted = false;
    } else if (!(wasQuoted && (c == ' ' || c == '\t'))) {
      field += c;
    }
  }
  // The last field has no comma to end it, so it is added here; "a," therefore gives two fields,
  // the second empty.
  fields.push_back(wasQuoted ? field : trimmed(field));
  return fields;
}

std::string csvField(const std::string& text) {
  // Text with blanks at either end is quoted too, because splitCsvLine trims unquoted fields and
  // would lose them.
  if (text.find_first_of(",\"\r\n") == std::string::npos && trimmed(text) == text) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

WaypointFile parseCsvWaypoints(const std::string& text, const std::string& name) {
  WaypointFile out;
  // A byte order mark left in place would become part of the first field, and a header's first
  // column would not be recognised.
  std::istringstream in(text.compare(0, 3, "\xef\xbb\xbf") == 0 ? text.substr(3) : text);
  std::string raw;
  int line = 0;
  size_t nameCol = 0, latCol = 1, lonCol = 2;
  bool first = true;
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string t = trimmed(raw);
    if (t.empty() || t[0] == '#') continue;
    std::string where = name + ":" + std::to_string(line);
    std::vector<std::string> fields = splitCsvLine(raw);
    if (first) {
      first = false;
      // Only the first line that is neither blank nor a comment can be a header. One known column
      // name is enough to make it one, and of repeated columns the first counts.
      std::optional<size_t> n, la, lo;
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string f = lower(trimmed(fields[i]));
        if (f == "name" && !n) n = i;
        else if ((f == "lat" || f == "latitude") && !la) la = i;
        else if ((f == "lon" || f == "lng" || f == "long" || f == "longitude") && !lo) lo = i;
      }
      if (n || la || lo) {
        if (!n || !la || !lo) {
          // Reading stops here, since without all three columns the later lines cannot be
          // interpreted.
          out.problems.push_back(where + ": the header line needs the columns name, lat and lon");
          return out;
        }
        nameCol = *n, latCol = *la, lonCol = *lo;
        continue;
      }
    }
    // With the default columns this is 3; a header "lat,lon,id,name" puts name at index 3 and
    // makes it 4. Extra fields are ignored.
    size_t needed = std::max({nameCol, latCol, lonCol}) + 1;
    if (fields.size() < needed) {
      out.problems.push_back(where + ": expected " + std::to_string(needed) + " fields (name,lat,lon), found " +
                             std::to_string(fields.size()));
      continue;
    }
    addPoint(out, where, line, fields[nameCol], fields[latCol], fields[lonCol]);
  }
  if (out.points.empty() && out.problems.empty())
    out.problems.push_back(name + ": no waypoints: expected lines \"name,lat,lon\" in degrees");
  return out;
}

WaypointFile parseGpxWaypoints(const std::string& text, const std::string& name) {
  WaypointFile out;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    out.problems.push_back(name + ":" + std::to_string(lineAt(text, parsed.status == pugi::status_no_document_element ? 0 : parsed.offset)) + ": " +
                           xmlProblemText(parsed.status, parsed.offset, text));
    return out;
  }
  pugi::xml_node root = doc.document_element();
  if (!named(root, "gpx")) {
    out.problems.push_back(name + ":" + std::to_string(lineAt(text, root.offset_debug())) +
                           ": this is no GPX file: it starts with <" + std::string(root.name()) + ">, not <gpx>");
    return out;
  }
  // Only direct children of the root are looked at. A faulty waypoint adds its problem and the
  // loop goes on, so one run reports them all.
  for (pugi::xml_node wpt : root.children()) {
    if (!named(wpt, "wpt")) continue;
    int line = lineAt(text, wpt.offset_debug());
    std::string where = name + ":" + std::to_string(line);
    pugi::xml_attribute lat = wpt.attribute("lat"), lon = wpt.attribute("lon");
    if (!lat || !lon) {
      out.problems.push_back(where + ": <wpt> needs both attributes lat and lon (decimal degrees)");
      continue;
    }
    std::string label;
    bool hasName = false;
    for (pugi::xml_node c : wpt.children())
      if (named(c, "name")) {
        // The first <name> decides, even when its text is empty; only a missing element is a
        // problem.
        label = trimmed(c.child_value());
        hasName = true;
        break;
      }
    if (!hasName) {
      out.problems.push_back(where + ": <wpt> has no <name>: a point needs one");
      continue;
    }
    addPoint(out, where, line, label, lat.value(), lon.value());
  }
  if (out.points.empty() && out.problems.empty()) {
    bool tracks = false;
    // Runs only when nothing was found, to explain a file that holds just a track or route.
    for (pugi::xml_node c : root.children()) tracks = tracks || named(c, "trk") || named(c, "rte");
    out.problems.push_back(name + ": no <wpt> waypoints in the file" +
                           std::string(tracks ? " (it holds a track or route: points are made from waypoints)" : ""));
  }
  return out;
}

WaypointFile readWaypointFile(const std::filesystem::path& file, const std::string& name) {
  std::error_code ec;
  // Checked before opening, so that a folder or a pipe is turned away; the error_code form reports
  // failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return {{}, {name + ": no such file (or not a plain file)"}};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Copying from an empty file sets the fail bit of bytes, not of in, so an empty file passes this
  // check.
  if (!in) return {{}, {name + ": cannot read the file"}};
  std::string text = bytes.str();
  std::optional<FileKind> kind = recognisedFileKind(text);
  if (!kind || !kind->plainText) return {{}, {name + ": this is " + (kind ? kind->text : "binary data") + ", not a GPX or CSV file"}};
  if (kind->text == "an empty file") return {{}, {name + ": the file is empty"}};
  std::string ext = lower(file.extension().string());
  // The extension, in any case, comes first and the content decides only for others: GPX text in
  // "trip.txt" is read as GPX, but in "trip.csv" as CSV.
  bool gpx = ext == ".gpx" || (ext != ".csv" && (kind->text == "a GPX file" || kind->text == "an XML file"));
  return gpx ? parseGpxWaypoints(text, name) : parseCsvWaypoints(text, name);
}

}  // namespace sim
