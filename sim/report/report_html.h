// report_html.h - the report of a replay: DIR/report.html, one
// self-contained page (no outside files; the screenshots are embedded as
// data URIs, links are relative to the page's folder, so it can be moved
// with it) with the summary, the route plot, the points, the alerts (each
// with a button that plays its sound, the page's one script), the
// banners' screenshots and the track log. Only with --tiles
// does the page load anything: map tiles from the server the user named.
#ifndef VTALARM_SIM_REPORT_HTML_H
#define VTALARM_SIM_REPORT_HTML_H

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "report/alert_measures.h"
#include "report/replay_result.h"

namespace sim {

// At most this many screenshots are embedded; the others are linked to
// their files under DIR/alerts.
inline constexpr size_t MAX_EMBEDDED_SCREENSHOTS = 200;

// Writes DIR/report.html (through a file of its own name, renamed when
// whole, so a report is never half there) and gives its path; empty when
// it cannot be written, with the reason in *problem. beforeInPlace, if
// given, runs when the page is written and before it takes its name.
// measures, if given, are the alerts' measures as they are being worked
// out for the alert files too; else the page works them out itself.
using AlertMeasuresWork = std::shared_future<std::vector<AlertMeasures>>;
std::filesystem::path writeReplayReport(const Track& track, const ReplayOptions& options, const ReplayResult& result,
                                        std::string* problem = nullptr,
                                        const std::function<void()>& beforeInPlace = {},
                                        AlertMeasuresWork measures = {});
std::string replayReportHtml(const Track& track, const ReplayOptions& options, const ReplayResult& result);

// ---- pieces (report_plot.cpp, report_html.cpp) ----

// The thresholds of a point's ladder with the alarm level of each, in the
// order they are tried: the alarm's own ladder (alarm/alarm_rules.h).
struct LadderRing {
  int threshold;      // proximity distance units (about a tenth of a metre)
  int level;
  std::string label;  // the distance its message announces: "10 km", "450 m"
};
std::vector<LadderRing> ladderRings(int style);
// The colour of an alarm level's rings, marks and chips ("#rrggbb").
const char* levelColour(int level);

// The route (converted to the Tokyo datum when the track is in the world
// datum), the points with their rings, a degree grid, the alert marks and,
// with a tile URL template ({z}, {x}, {y}), map tiles under it, as an <svg>
// element with id "route-plot".
std::string routePlotSvg(const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                         const ReplayAlerts& alerts, const std::string& tiles = "");
// The same written to out as it is made. Alerts that would pile up are one
// mark with their count, linked to "#group-K" (K from 1); with groupLists,
// the alerts of each such group (indexes) are given there in that order.
void writeRoutePlotSvg(std::ostream& out, const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                       const ReplayAlerts& alerts, const std::string& tiles = "",
                       std::vector<std::vector<size_t>>* groupLists = nullptr);

// Text for HTML text and attribute values.
std::string htmlEscape(const std::string& text);

// A relative path as a URL: every byte but letters, digits, "-._~/"
// percent-encoded (so "trip#1" and "javascript:x" stay paths).
std::string urlPath(const std::string& path);

}  // namespace sim

#endif
