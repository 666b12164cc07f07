// alert_files.h - a replay's alerts as files beside its report, for a
// spreadsheet or a map program:
//   alerts.csv  one line an alert: device seconds, local time, the point,
//               the level, the banner's text, the true distance to the
//               point in metres, and the tool's position in WGS84 degrees
//   alerts.gpx  a waypoint at each alert's position (WGS84), named with
//               its number and text, timed in UTC
#ifndef VTALARM_SIM_REPORT_ALERT_FILES_H
#define VTALARM_SIM_REPORT_ALERT_FILES_H

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace sim {

inline constexpr const char* ALERTS_CSV_FILE = "alerts.csv";
inline constexpr const char* ALERTS_GPX_FILE = "alerts.gpx";
inline constexpr const char* ALERTS_CSV_HEADER = "time_s,local_time,point,level,text,distance_m,lat,lon";

std::string alertsCsv(const ReplayResult& result);
std::string alertsGpx(const ReplayResult& result);
// The same written to out as they are made.
void writeAlertsCsv(std::ostream& out, const ReplayResult& result);
void writeAlertsGpx(std::ostream& out, const ReplayResult& result);
// Writes both into dir; for each that could not be written, "FILE: writing
// failed: REASON".
std::vector<std::string> writeAlertFiles(const std::filesystem::path& dir, const ReplayResult& result);

}  // namespace sim

#endif
