// alert_files.cpp - alerts.csv and alerts.gpx.
#include "report/alert_files.h"

#include <optional>
#include <cstring>

#include "files/csv.h"
#include "files/out_file.h"
#include "files/shown_text.h"
#include "points/points_datum.h"
#include "report/alert_measures.h"
#include "report/fixed_text.h"
#include "report/report_html.h"
#include "track/track_time.h"
#include "wtext.h"

namespace sim {

namespace {

// Turns a replay's alerts into a CSV table and a GPX list of waypoints. Both are filled from a
// vector of measures matched to r.alerts by index, so it must hold an entry for each alert, in the
// same order. The calls that take a track work the measures out first; the writeAlertFiles that
// takes measures uses them as given, so one computation serves both files. A missing measure
// leaves an empty cell in the table and drops its phrase from the waypoint's description.
std::string pointName(const ReplayResult& r, int index) {
  if (index < 0 || static_cast<size_t>(index) >= r.points.size()) return "";
  return r.points[static_cast<size_t>(index)].name;
}

std::string number(int decimals, double v) { return fixedText(v, decimals); }

std::string maybe(int decimals, const std::optional<double>& v) { return v ? number(decimals, *v) : std::string(); }

// A line in code page 932, the platform's table (iconv's CP932); a
// character it lacks becomes "?".
std::string cp932Line(const std::string& line) { return wtext::encodeCp932(wtext::utf16(line), "?"); }

// A text cell a spreadsheet would take for a formula (one that starts
// with =, +, -, @, a tab or a carriage return) gets a leading single
// quote, which spreadsheets show as text.
std::string textCell(const std::string& text) {
  // The check for a zero byte is needed because strchr also finds the terminator of its list, so a
  // text starting with one would count as a formula. The quote goes on before csvField, inside
  // whatever quoting that adds: -5 is handed over as '-5.
  bool formula = !text.empty() && text[0] != '\0' && std::strchr("=+-@\t\r", text[0]) != nullptr;
  return csvField(formula ? "'" + text : text);
}

// The two files of the alerts with their measures worked out once.
void writeCsvMeasured(std::ostream& out, const ReplayResult& r, const std::vector<AlertMeasures>& measures, bool cp932) {
  auto line = [&](const std::string& text) { out << (cp932 ? cp932Line(text) : text) << "\n"; };
  if (!cp932) out << UTF8_BOM;
  line(ALERTS_CSV_HEADER);
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    const AlertMeasures& m = measures[i];
    DegreesPosition w = worldDegreesFromTokyo({a.lon, a.lat});
    // Numbers skip textCell, so a southern latitude keeps its bare minus sign. The commas are
    // written whether or not a value is there, which keeps the columns under their headings; 12345
    // ms becomes 12.345.
    line(number(3, static_cast<double>(a.ms) / 1000.0) + "," + isoLocalText(a.localMs) + "," +
         textCell(pointName(r, a.pointIndex)) + "," + std::to_string(a.level) + "," + textCell(a.text) + "," +
         maybe(2, m.metres) + "," + (m.toolDistance ? std::to_string(*m.toolDistance) : std::string()) + "," +
         maybe(1, m.speedKmh) + "," + maybe(1, m.toClosestS) + "," + maybe(1, m.toPointS) + "," +
         number(7, w.lat) + "," + number(7, w.lon));
  }
}

void writeGpxMeasured(std::ostream& out, const ReplayResult& r, const std::vector<AlertMeasures>& measures) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"vtalarm-sim replay\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    const AlertMeasures& m = measures[i];
    DegreesPosition w = worldDegreesFromTokyo({a.lon, a.lat});
    std::string desc = "level " + std::to_string(a.level);
    // Testing metres covers toolDistance too: alertMeasures sets the two together, when the alert
    // has a valid point. Measures from elsewhere must keep that pairing, since the second is read
    // unchecked.
    if (m.metres)
      desc += ", " + number(0, *m.metres) + " m from " + pointName(r, a.pointIndex) + " (the tool measured " +
              std::to_string(*m.toolDistance) + ")";
    if (m.speedKmh) desc += ", " + number(0, *m.speedKmh) + " km/h";
    if (m.toClosestS) desc += ", " + number(0, *m.toClosestS) + " s to the closest approach";
    if (m.toPointS) desc += ", " + number(0, *m.toPointS) + " s to the point at this speed";
    // Taking the zone offset from the local time gives the UTC that the Z states. The description
    // is escaped only here, once it is whole, so a point name inside it is escaped exactly once.
    out << "  <wpt lat=\"" << number(7, w.lat) << "\" lon=\"" << number(7, w.lon) << "\"><time>"
        << isoLocalText(a.localMs - DEVICE_ZONE_OFFSET_MS) << "Z</time><name>"
        << htmlEscape("#" + std::to_string(i + 1) + " " + a.text) << "</name><desc>" << htmlEscape(desc)
        << "</desc></wpt>\n";
  }
  out << "</gpx>\n";
}

}  // namespace

void writeAlertsCsv(std::ostream& out, const Track& track, const ReplayResult& r, bool cp932) {
  writeCsvMeasured(out, r, alertMeasures(track, r.datum, r), cp932);
}

void writeAlertsGpx(std::ostream& out, const Track& track, const ReplayResult& r) {
  writeGpxMeasured(out, r, alertMeasures(track, r.datum, r));
}

std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const Track& track, const ReplayResult& result,
                                         bool csvCp932) {
  return writeAlertFiles(dir, result, alertMeasures(track, result.datum, result), csvCp932);
}

std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const ReplayResult& result,
                                         const std::vector<AlertMeasures>& measures, bool csvCp932) {
  std::vector<std::string> problems;
  auto write = [&](const char* name, const std::function<void(std::ostream&)>& fill) {
    // An empty string means success. A failure is only noted, so the second file is still tried
    // after the first has failed.
    std::string failed = writeWholeFile(dir / name, fill);
    if (!failed.empty()) problems.push_back(shownPath(dir / name) + ": writing failed: " + failed);
  };
  write(ALERTS_CSV_FILE, [&](std::ostream& o) { writeCsvMeasured(o, result, measures, csvCp932); });
  write(ALERTS_GPX_FILE, [&](std::ostream& o) { writeGpxMeasured(o, result, measures); });
  return problems;
}

}  // namespace sim
