// fuzz_waypoints.cpp - make-points' place readers (GPX, KML, KMZ and CSV) and the
// making of point records on any text: problems are messages, never
// exceptions; every record made keeps what make-points promises (a name
// that fits, coordinates inside the area the tool's reader accepts).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "points/make_points.h"
#include "points/waypoints.h"

namespace {

void check(const sim::WaypointFile& file) {
  sim::MadePoints made = sim::makePointRecords(file.points, sim::PointDatum::World, "fuzz");
  for (const sim::RcmRecord& r : made.records) {
    if (!sim::nameProblem(r.name).empty() || r.lon <= sim::RECORD_MIN_LON || r.lon >= sim::RECORD_MAX_LON ||
        r.lat <= sim::RECORD_MIN_LAT || r.lat >= sim::RECORD_MAX_LAT) {
      std::fprintf(stderr, "a record that does not fit: %s %d %d\n", r.name.c_str(), r.lon, r.lat);
      std::abort();
    }
    sim::rcmRecordBytes(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  check(sim::parseGpxWaypoints(text, "fuzz.gpx"));
  check(sim::parseCsvWaypoints(text, "fuzz.csv"));
  check(sim::parseKmlWaypoints(text, "fuzz.kml"));
  std::string entry, problem;
  if (std::optional<std::string> kml = sim::kmlOfKmz(text, &entry, &problem)) check(sim::parseKmlWaypoints(*kml, "fuzz.kmz"));
  return 0;
}
