// report_closeup.cpp - a close-up of each point the tool watches: its
// rings, the drive's way past it and its alerts' marks, at a fixed scale
// where 100 m is some 50 pixels, drawn in the tool's measure as the main
// plot is (each ring a circle; bars show 100 m on the ground east-west and
// north-south, which differ by about a tenth). Each is a figure hidden
// until its link is followed (CSS :target), so the page stays one file
// without a script.
#include <algorithm>
#include <cmath>

#include "alarm/proximity.h"
#include "points/tool_rows.h"
#include "report/fixed_text.h"
#include "report/plot_marks.h"
#include "report/point_ladders.h"
#include "report/report_closeup.h"
#include "report/report_html.h"
#include "report/report_points.h"

namespace sim {

namespace {

constexpr double SIDE = 560;          // pixels
constexpr double VIEW_UNITS = 6000;   // from the point to an edge, in the tool's units (about 600 m)
constexpr double MARK_RADIUS = 9, MARK_GAP = 1.5;
constexpr double RING_LABEL_APART = 14;  // pixels between two ring labels at least

std::string num(double v) { return oneDecimal(v); }

// A path's move or line: "M12.5 7.0".
void appendMove(std::string& path, char command, double x, double y) {
  path += command;
  appendOneDecimal(path, x);
  path += ' ';
  appendOneDecimal(path, y);
}

}  // namespace

std::string closeUpFigure(const std::vector<ArcMsPosition>& route, const ReplayResult& r, size_t k,
                          const PointLadder& ladder) {
  const double SX = PROXIMITY_LON_SCALE * PROXIMITY_DISTANCE_SCALE, SY = PROXIMITY_LAT_SCALE * PROXIMITY_DISTANCE_SCALE;
  const double scale = SIDE / 2 / VIEW_UNITS;
  const ReplayPoint& p = r.points[k];
  auto px = [&](double lon) { return SIDE / 2 + (lon - p.lon) * SX * scale; };
  auto py = [&](double lat) { return SIDE / 2 - (lat - p.lat) * SY * scale; };
  std::string n = std::to_string(k + 1);
  std::string s = "<figure class=\"closeup\" id=\"closeup-" + n + "\"><figcaption><b>" + htmlEscape(p.name) +
                  "</b> — close-up of point " + n + ", rings as the tool measures them; the bars are 100 m on the "
                  "ground. <a href=\"#point-" + n + "\">Its row</a> · <a href=\"#plot\">Close</a></figcaption>"
                  "<svg class=\"closeup-plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(SIDE) + " " +
                  num(SIDE) + "\" width=\"" + num(SIDE) + "\" height=\"" + num(SIDE) + "\"><defs><clipPath id=\"clip-" + n +
                  "\"><rect width=\"" + num(SIDE) + "\" height=\"" + num(SIDE) + "\"/></clipPath></defs><rect width=\"" +
                  num(SIDE) + "\" height=\"" + num(SIDE) + "\" fill=\"#f6f4ec\"/><g clip-path=\"url(#clip-" + n +
                  ")\" fill=\"none\">";
  double lastLabelY = -INFINITY;
  std::string ringLabels;
  for (const StepOnDrive& step : ladder.steps) {
    double radius = step.threshold * scale;
    if (radius < 1 || radius > SIDE * 2) continue;
    std::string title = step.label + ": threshold " + std::to_string(step.threshold) + ", on the ground ";
    appendGroundRadii(title, step.radii.northSouth, step.radii.eastWest);
    s += "<circle class=\"ring\" cx=\"" + num(SIDE / 2) + "\" cy=\"" + num(SIDE / 2) + "\" r=\"" + num(radius) +
         "\" stroke=\"" + levelColour(step.level) + "\" stroke-opacity=\"0.7\" stroke-width=\"1.2\"><title>" +
         htmlEscape(title) + "</title></circle>";
    // Labelled above the point, the outer rings first, where there is room.
    double y = SIDE / 2 - radius;
    if (y > 12 && y - lastLabelY >= RING_LABEL_APART) {
      ringLabels += "<text x=\"" + num(SIDE / 2 + 4) + "\" y=\"" + num(y - 2) + "\" class=\"ringlabel\">" +
                    htmlEscape(step.label) + "</text>";
      lastLabelY = y;
    }
  }
  // The drive's way where it comes near.
  std::string path;
  bool drawing = false;
  const double plon = p.lon, plat = p.lat;
  double x1 = 0, y1 = 0;
  if (!route.empty()) x1 = (route[0].lon - plon) * SX, y1 = (route[0].lat - plat) * SY;
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    double x0 = x1, y0 = y1;
    x1 = (route[i + 1].lon - plon) * SX, y1 = (route[i + 1].lat - plat) * SY;
    // A stretch beyond the view along one axis (a unit to spare for
    // rounding) is not near; the rest are measured.
    const double beyond = 2 * VIEW_UNITS + 1;
    bool near = !(std::min(x0, x1) > beyond || std::max(x0, x1) < -beyond || std::min(y0, y1) > beyond ||
                  std::max(y0, y1) < -beyond);
    if (near) {
      double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? std::clamp(-(x0 * dx + y0 * dy) / len2, 0.0, 1.0) : 0;
      near = std::hypot(x0 + t * dx, y0 + t * dy) < 2 * VIEW_UNITS;
    }
    if (!near) {
      drawing = false;
      continue;
    }
    if (!drawing) appendMove(path, 'M', px(route[i].lon), py(route[i].lat));
    appendMove(path, 'L', px(route[i + 1].lon), py(route[i + 1].lat));
    drawing = true;
  }
  if (!path.empty())
    s += "<path class=\"closeup-track\" d=\"" + path + "\" stroke=\"#1d3f8f\" stroke-width=\"3\" stroke-opacity=\"0.85\" "
         "stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
  s += "</g>" + ringLabels;
  s += "<rect x=\"" + num(SIDE / 2 - 5) + "\" y=\"" + num(SIDE / 2 - 5) + "\" width=\"10\" height=\"10\" transform=\"rotate(45 " +
       num(SIDE / 2) + " " + num(SIDE / 2) + ")\" fill=\"#6a2c91\" stroke=\"#fff\" stroke-width=\"1.5\"/>";
  // The point's alerts in the view.
  std::vector<size_t> shown;
  std::vector<PlotXY> at;
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    if (a.pointIndex != static_cast<int>(k)) continue;
    PlotXY q{px(a.lon), py(a.lat)};
    if (q.x < 0 || q.y < 0 || q.x > SIDE || q.y > SIDE) continue;
    shown.push_back(i);
    at.push_back(q);
  }
  std::vector<PlotXY> discs = placeMarks(at, SIDE, SIDE, MARK_RADIUS, MARK_GAP);
  for (size_t j = 0; j < shown.size(); ++j) {
    const ReplayAlert& a = r.alerts[shown[j]];
    std::string an = std::to_string(shown[j] + 1);
    const PlotXY& d = discs[j];
    s += "<a href=\"#alert-" + an + "\"><g class=\"closeup-mark\">";
    if (std::hypot(d.x - at[j].x, d.y - at[j].y) > 0.5)
      s += "<path d=\"M" + num(at[j].x) + " " + num(at[j].y) + "L" + num(d.x) + " " + num(d.y) +
           "\" stroke=\"#444\" stroke-width=\"1\"/><circle cx=\"" + num(at[j].x) + "\" cy=\"" + num(at[j].y) +
           "\" r=\"2.5\" fill=\"#444\"/>";
    s += "<circle class=\"alert-disc\" cx=\"" + num(d.x) + "\" cy=\"" + num(d.y) + "\" r=\"" + num(MARK_RADIUS) +
         "\" fill=\"" + levelColour(a.level) + "\" stroke=\"#fff\" stroke-width=\"1.5\"><title>#" + an + " " +
         htmlEscape(a.text) + "</title></circle><text x=\"" + num(d.x) + "\" y=\"" + num(d.y + 3.5) +
         "\" text-anchor=\"middle\" class=\"alertnum\">" + an + "</text></g></a>";
  }
  // 100 m on the ground, east-west and north-south, in the tool's measure.
  double ew = 100 / metresPerArcMsLon(p.lat) * SX * scale, ns = 100 / metresPerArcMsLat(p.lat) * SY * scale;
  double bx = 16, by = SIDE - 16;
  s += "<g class=\"scale\"><path d=\"M" + num(bx) + " " + num(by) + "h" + num(ew) + "M" + num(bx) + " " + num(by) + "v-" +
       num(ns) + "\" stroke=\"#222\" stroke-width=\"3\" fill=\"none\"/><text x=\"" + num(bx + 4) + "\" y=\"" + num(by - 6) +
       "\" class=\"ringlabel\">100 m</text></g>";
  s += "</svg></figure>";
  return s;
}

}  // namespace sim
