// alert_files.cpp - alerts.csv and alerts.gpx.
#include "report/alert_files.h"

#include <cstdio>
#include <sstream>

#include "files/out_file.h"
#include "files/shown_text.h"
#include "points/points_datum.h"
#include "points/waypoints.h"
#include "report/report_html.h"
#include "report/report_points.h"
#include "track/track_time.h"

namespace sim {

namespace {

// An index outside the list, negative or too large, gives an empty name, so such an alert still
// gets its row.
std::string pointName(const ReplayResult& r, int index) {
  if (index < 0 || static_cast<size_t>(index) >= r.points.size()) return "";
  return r.points[static_cast<size_t>(index)].name;
}

// format must take exactly one double. The text is cut at 47 characters, which the seconds, metres
// and degrees given here stay well below.
std::string number(const char* format, double v) {
  char t[48];
  std::snprintf(t, sizeof t, format, v);
  return t;
}

}  // namespace

void writeAlertsCsv(std::ostream& out, const ReplayResult& r) {
  out << ALERTS_CSV_HEADER << "\n";
  for (const ReplayAlert& a : r.alerts) {
    DegreesPosition w = worldDegreesFromTokyo({a.lon, a.lat});
    std::optional<double> metres = alertMetres(a, r.points);
    // The fields follow the order of ALERTS_CSV_HEADER, so a change to one needs the same change
    // to the other. An alert at 12345 ms starts its row with 12.345. An unknown distance leaves
    // its field empty but keeps the comma, so lat and lon stay in their columns.
    out << number("%.3f", static_cast<double>(a.ms) / 1000.0) << "," << isoLocalText(a.localMs) << ","
        << csvField(pointName(r, a.pointIndex)) << "," << a.level << "," << csvField(a.text) << ","
        << (metres ? number("%.1f", *metres) : std::string()) << "," << number("%.7f", w.lat) << ","
        << number("%.7f", w.lon) << "\n";
  }
}

void writeAlertsGpx(std::ostream& out, const ReplayResult& r) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"vtalarm-sim replay\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    DegreesPosition w = worldDegreesFromTokyo({a.lon, a.lat});
    std::optional<double> metres = alertMetres(a, r.points);
    std::string desc = "level " + std::to_string(a.level);
    if (metres) desc += ", " + number("%.0f", *metres) + " m from " + pointName(r, a.pointIndex);
    // The zone offset comes off the local time before it is formatted, since the Z after it
    // declares the text to be UTC. Name and description are escaped after they are put together,
    // so a "&" or "<" in a banner or a point's name cannot break the XML.
    out << "  <wpt lat=\"" << number("%.7f", w.lat) << "\" lon=\"" << number("%.7f", w.lon) << "\"><time>"
        << isoLocalText(a.localMs - DEVICE_ZONE_OFFSET_MS) << "Z</time><name>"
        << htmlEscape("#" + std::to_string(i + 1) + " " + a.text) << "</name><desc>" << htmlEscape(desc)
        << "</desc></wpt>\n";
  }
  out << "</gpx>\n";
}

std::string alertsCsv(const ReplayResult& r) {
  std::ostringstream out;
  writeAlertsCsv(out, r);
  return out.str();
}

std::string alertsGpx(const ReplayResult& r) {
  std::ostringstream out;
  writeAlertsGpx(out, r);
  return out.str();
}

// The files are tried one after the other, and a failure of the first does not keep the second
// from being written. An empty result means both were written.
std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const ReplayResult& result) {
  std::vector<std::string> problems;
  using Writer = void (*)(std::ostream&, const ReplayResult&);
  for (const std::pair<const char*, Writer>& file : {std::pair<const char*, Writer>{ALERTS_CSV_FILE, writeAlertsCsv},
                                                     std::pair<const char*, Writer>{ALERTS_GPX_FILE, writeAlertsGpx}}) {
    Writer write = file.second;
    std::string failed = writeWholeFile(dir / file.first, [&](std::ostream& o) { write(o, result); });
    if (!failed.empty()) problems.push_back(shownPath(dir / file.first) + ": writing failed: " + failed);
  }
  return problems;
}

}  // namespace sim
