// waypoints.cpp - make-points' place files told apart by their bytes, and
// what every reader shares (points/place_fields.h).
#include "points/waypoints.h"

#include <fstream>
#include <sstream>

#include "files/file_kind.h"
#include "files/text_fields.h"
#include "points/make_points.h"
#include "points/osm_places.h"
#include "points/place_fields.h"

namespace sim {

// Adds either one point or one problem, never both. The latitude is checked first, so a place with
// two bad numbers is reported for its latitude alone. Both limits are allowed: 90 and -180 pass.
void addPlace(WaypointFile& out, const std::string& where, int line, const std::string& name, const std::string& latText,
              const std::string& lonText) {
  std::optional<double> lat = decimalDegrees(trimmed(latText)), lon = decimalDegrees(trimmed(lonText));
  if (!lat || *lat < -90 || *lat > 90) {
    out.problems.push_back(where + ": the latitude \"" + trimmed(latText) + "\" is no number of degrees from -90 to 90");
    return;
  }
  if (!lon || *lon < -180 || *lon > 180) {
    out.problems.push_back(where + ": the longitude \"" + trimmed(lonText) +
                           "\" is no number of degrees from -180 to 180");
    return;
  }
  out.points.push_back({name, *lat, *lon, line, ""});
}

// Walks from lead byte to lead byte; each lead's range says how many continuation bytes (top bits
// 10) must follow. A stray continuation byte, 0xC0, 0xC1 or anything above 0xF4 fails as a lead.
// Empty input is valid.
bool validUtf8(const std::string& bytes) {
  size_t i = 0, n = bytes.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if (c >= 0xE0 && c <= 0xEF) more = 2;
    else if (c >= 0xF0 && c <= 0xF4) more = 3;
    else if (c >= 0x80) return false;
    // i < n holds here, so the subtraction cannot wrap. A lead 0xE5 as the last byte wants 2 more
    // with 0 left, and fails before the loop could read past the end.
    if (more > n - i - 1) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

std::string placeWhere(const std::string& file, const Waypoint& w) {
  return w.at.empty() ? file + ":" + std::to_string(w.line) : file + ": " + w.at;
}

std::string madePlaceName(size_t number) { return "地点" + std::to_string(number); }

namespace {

WaypointFile failed(std::string text) {
  WaypointFile out;
  out.failure = std::move(text);
  return out;
}

// The size test must come first: with a shorter s the subtraction would wrap and compare would
// throw.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Decides in a fixed order: OpenStreetMap from the first bytes, then, with the whole file in
// memory, a ZIP archive, unrecognised bytes, the file name's ending, and last the recognised kind.
WaypointFile readWaypointFile(const std::filesystem::path& file, const std::string& name, const OsmQuery* osm) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return failed(name + ": no such file (or not a plain file)");
  std::string lowerName = lowerAscii(file.filename().string());
  std::ifstream in(file, std::ios::binary);
  std::string head(OSM_HEAD_BYTES, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer sets the fail and end flags though its bytes arrived, so the
  // count read is kept and only bad() is tested.
  head.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return failed(name + ": cannot read the file");
  if (std::optional<std::string> format = osmFileFormat(head, lowerName)) {
    if (!osm || osm->rules.empty())
      return failed(name + ": this is an OpenStreetMap file: give the places to take with --tag KEY=VALUE "
                           "(for example --tag railway=level_crossing)");
    in.close();
    return readOsmPlaces(file, name, *format, *osm);
  }
  // The flags a short read left must be cleared first, or seekg would fail.
  in.clear();
  in.seekg(0);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Tests in, not bytes: inserting an empty file sets the fail flag on bytes, and that must not
  // count as a read error.
  if (!in) return failed(name + ": cannot read the file");
  std::string text = bytes.str();
  std::optional<FileKind> kind = recognisedFileKind(text);
  if (kind && kind->text == "a ZIP archive") {
    std::string entry, problem;
    std::optional<std::string> kml = kmlOfKmz(text, &entry, &problem);
    if (!kml) return failed(name + ": " + problem);
    return parseKmlWaypoints(*kml, name + ":" + entry);
  }
  if (!kind && endsWith(lowerName, ".csv")) return parseCsvWaypoints(text, name);
  if (!kind) {
    // Code page 932 text is no UTF-8: it can only be CSV here.
    std::optional<std::string> decoded = utf8FromCp932(text);
    // Text still unrecognised after decoding counts as not plain and falls through to the refusal.
    // The parser gets the undecoded bytes.
    if (decoded && recognisedFileKind(*decoded).value_or(FileKind{"", false}).plainText) return parseCsvWaypoints(text, name);
  }
  if (!kind || !kind->plainText)
    return failed(name + ": this is " + (kind ? kind->text : "binary data") +
                  ", not a place file (GPX, KML, KMZ, CSV or OpenStreetMap)");
  if (kind->text == "an empty file") return failed(name + ": the file is empty");
  // From here kind is set and plain text. The name outranks the content, so KML text in a ".gpx"
  // file goes to the GPX reader.
  if (endsWith(lowerName, ".gpx")) return parseGpxWaypoints(text, name);
  if (endsWith(lowerName, ".kml")) return parseKmlWaypoints(text, name);
  if (endsWith(lowerName, ".csv")) return parseCsvWaypoints(text, name);
  if (kind->text == "a KML file") return parseKmlWaypoints(text, name);
  if (kind->text == "a GPX file" || kind->text == "an XML file") return parseGpxWaypoints(text, name);
  return parseCsvWaypoints(text, name);
}

}  // namespace sim
