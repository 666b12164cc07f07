// alert_files.h - a replay's alerts as files beside its report, for a
// spreadsheet or a map program:
//   alerts.csv  one line an alert: device seconds, local time, the point,
//               the level, the banner's text, the true distance to the
//               point in metres and the tool's own distance (its units,
//               about a tenth of a metre, as its ladder compares them),
//               the speed in km/h, the seconds to the pass's closest
//               approach and to the point at that speed, and the tool's
//               position in WGS84 degrees. UTF-8 behind a byte order mark,
//               which spreadsheet programs need to take it for UTF-8 (the
//               points' names are Japanese), or code page 932 for older
//               ones (ReplayOptions::csvCp932). A point name or text that
//               starts with =, +, -, @, a tab or a carriage return gets a
//               leading ' so that no spreadsheet takes it for a formula.
//   alerts.gpx  a waypoint at each alert's position (WGS84), named with
//               its number and text, timed in UTC, its description the
//               level, the distances, the speed and the warning times
#ifndef VTALARM_SIM_REPORT_ALERT_FILES_H
#define VTALARM_SIM_REPORT_ALERT_FILES_H

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "report/alert_measures.h"
#include "report/replay_result.h"

namespace sim {

inline constexpr const char* ALERTS_CSV_FILE = "alerts.csv";
inline constexpr const char* ALERTS_GPX_FILE = "alerts.gpx";
inline constexpr const char* ALERTS_CSV_HEADER =
    "time_s,local_time,point,level,text,distance_m,tool_distance,speed_kmh,to_closest_s,to_point_s,lat,lon";
inline constexpr const char* UTF8_BOM = "\xEF\xBB\xBF";

// Written to out as they are made.
void writeAlertsCsv(std::ostream& out, const Track& track, const ReplayResult& result, bool cp932 = false);
void writeAlertsGpx(std::ostream& out, const Track& track, const ReplayResult& result);
// Writes both into dir; for each that could not be written, "FILE: writing
// failed: REASON".
std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const Track& track, const ReplayResult& result,
                                         bool csvCp932 = false);
// The same with the alerts' measures already worked out (the replay works
// them out once for these files and the report).
std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const ReplayResult& result,
                                         const std::vector<AlertMeasures>& measures, bool csvCp932);

}  // namespace sim

#endif
