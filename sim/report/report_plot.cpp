// report_plot.cpp - the route plot of the report, in SVG.
//
// The plot is drawn in the tool's own proximity distance: a longitude
// difference counts 1.03 times, a latitude difference 1.1363636363636362
// times, both times 0.24390243902439027, giving units of about a tenth of a
// metre. In that measure every ring of a point's ladder is a circle of the
// threshold's radius, so the rings cross the route exactly where the tool
// fires (north is up). Everything is in the Tokyo datum, as the tool
// compares it: a world-datum track is converted with the tool's formula.
//
// The frame holds the route and every alert mark with a margin; a point is
// drawn when its widest ring reaches into the frame, and rings are clipped
// to the frame. A very long route is thinned to at most MAX_ROUTE_VERTICES
// vertices (segment ends are always kept).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/report_html.h"

namespace sim {

namespace {

constexpr double LON_FACTOR = 1.03;
constexpr double LAT_FACTOR = 1.1363636363636362;
constexpr double UNIT_FACTOR = 0.24390243902439027;
constexpr double PLOT_WIDTH = 960;
constexpr double MIN_ASPECT = 0.45, MAX_ASPECT = 1.0;   // height / width
constexpr double MIN_FRAME_UNITS = 3000;                // 300 m across at least
constexpr double MARGIN_PART = 0.1;
constexpr size_t MAX_ROUTE_VERTICES = 5000;
constexpr size_t MAX_NUMBERED_ALERTS = 60;
constexpr int WIDEST_RING = 103000;
constexpr double SCALE_STRIP = 34;  // below the frame: the scale bar and notes

const char* levelColour(int level) {
  switch (level) {
    case 1: return "#3b7dd8";
    case 2: return "#2e9e5b";
    case 3: return "#e08a1e";
    default: return "#d8343b";
  }
}

struct Vertex {
  double lon, lat;  // arc-milliseconds, Tokyo datum
};

Vertex tokyo(const TrackPoint& p, ReplayDatum datum) {
  double lon = p.lon, lat = p.lat;
  if (datum == ReplayDatum::Tokyo) return {lon, lat};
  return {lat * 4.6047e-05 + lon * 1.000083049 - 36147.6, lat * 1.00010696 - lon * 1.7467e-05 - 16567.2};
}

class Plot {
 public:
  Plot(double lon0, double lat0) : lon0_(lon0), lat0_(lat0) {}
  double x(double lon) const { return (lon - lon0_) * LON_FACTOR * UNIT_FACTOR; }
  double y(double lat) const { return (lat - lat0_) * LAT_FACTOR * UNIT_FACTOR; }
  void include(double ux, double uy) {
    minX = std::min(minX, ux), maxX = std::max(maxX, ux), minY = std::min(minY, uy), maxY = std::max(maxY, uy);
  }
  // Margin, minimum size and aspect; then the scale of the picture.
  void settle() {
    double w = std::max(maxX - minX, MIN_FRAME_UNITS), h = std::max(maxY - minY, MIN_FRAME_UNITS);
    w *= 1 + 2 * MARGIN_PART, h *= 1 + 2 * MARGIN_PART;
    if (h < w * MIN_ASPECT) h = w * MIN_ASPECT;
    if (w < h / MAX_ASPECT) w = h / MAX_ASPECT;
    double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    minX = cx - w / 2, maxX = cx + w / 2, minY = cy - h / 2, maxY = cy + h / 2;
    scale = PLOT_WIDTH / w;
    height = h * scale;
  }
  double px(double ux) const { return (ux - minX) * scale; }
  double py(double uy) const { return (maxY - uy) * scale; }
  // Distance from a point to the frame (0 inside).
  double outside(double ux, double uy) const {
    double dx = std::max({minX - ux, 0.0, ux - maxX}), dy = std::max({minY - uy, 0.0, uy - maxY});
    return std::hypot(dx, dy);
  }
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  double scale = 1, height = 0;

 private:
  double lon0_, lat0_;
};

std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string metres(int threshold) {
  int m = threshold / 10;
  if (m >= 1000 && m % 100 == 0) return num(m / 1000.0) + " km";
  return std::to_string(m) + " m";
}

// A scale bar of a round length between 80 and 240 pixels.
std::string scaleBar(const Plot& plot) {
  static const int LENGTHS_M[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
  int chosen = LENGTHS_M[0];
  for (int m : LENGTHS_M)
    if (m * 10 * plot.scale <= 240) chosen = m;
  double len = chosen * 10 * plot.scale, x0 = 16, y0 = plot.height + SCALE_STRIP - 10;
  std::string label = chosen >= 1000 ? std::to_string(chosen / 1000) + " km" : std::to_string(chosen) + " m";
  return "<g class=\"scale\"><path d=\"M" + num(x0) + " " + num(y0) + "h" +
         num(len) + "\" stroke=\"#222\" stroke-width=\"3\"/><path d=\"M" + num(x0) + " " + num(y0 - 5) + "v10M" +
         num(x0 + len) + " " + num(y0 - 5) + "v10\" stroke=\"#222\" stroke-width=\"1.5\"/><text x=\"" +
         num(x0 + len / 2) + "\" y=\"" + num(y0 - 8) + "\" text-anchor=\"middle\">" + label + "</text></g>";
}

}  // namespace

std::vector<LadderRing> ladderRings(int style) {
  std::vector<LadderRing> rings = {{103000, 1}, {51000, 1}, {11000, 2}};
  if (style == 0) {
    rings.push_back({5500, 3});
    rings.push_back({1500, 4});
    return rings;
  }
  if (style == 2)
    for (int t = 9500; t > 5000; t -= 1000) rings.push_back({t, 2});
  for (int t = 5000; t > 1500; t -= 500) rings.push_back({t, 3});
  for (int t = 1500; t > 0; t -= 250) rings.push_back({t, 4});
  return rings;
}

std::string routePlotSvg(const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                         const std::vector<ReplayAlert>& alerts) {
  std::vector<Vertex> route;
  route.reserve(track.points.size());
  for (const TrackPoint& p : track.points) route.push_back(tokyo(p, datum));
  Vertex origin = route.empty() ? Vertex{0, 0} : route.front();
  Plot plot(origin.lon, origin.lat);
  for (const Vertex& v : route) plot.include(plot.x(v.lon), plot.y(v.lat));
  for (const ReplayAlert& a : alerts) {
    plot.include(plot.x(a.lon), plot.y(a.lat));
    // The point that fired is shown too.
    if (a.pointIndex >= 0 && static_cast<size_t>(a.pointIndex) < points.size()) {
      const ReplayPoint& p = points[static_cast<size_t>(a.pointIndex)];
      plot.include(plot.x(p.lon), plot.y(p.lat));
    }
  }
  if (route.empty() && alerts.empty()) plot.include(0, 0);
  plot.settle();

  double total = plot.height + SCALE_STRIP;
  std::string svg = "<svg id=\"route-plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(PLOT_WIDTH) +
                    " " + num(total) + "\" width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(total) +
                    "\" role=\"img\" aria-label=\"Route, points and alerts\">";
  svg += "<defs><clipPath id=\"frame\"><rect width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(plot.height) +
         "\"/></clipPath></defs>";
  svg += "<rect width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(total) + "\" fill=\"#ffffff\"/>";
  svg += "<rect class=\"ground\" width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(plot.height) + "\" fill=\"#f6f4ec\"/>";
  svg += "<path d=\"M0 " + num(plot.height) + "H" + num(PLOT_WIDTH) + "\" stroke=\"#d9dce3\"/>";

  // Rings first, widest first, so that the narrow ones stay visible.
  std::string marks;
  svg += "<g class=\"rings\" clip-path=\"url(#frame)\" fill=\"none\">";
  size_t offPlot = 0;
  for (const ReplayPoint& p : points) {
    double ux = plot.x(p.lon), uy = plot.y(p.lat);
    if (plot.outside(ux, uy) > WIDEST_RING) {
      ++offPlot;
      continue;
    }
    double cx = plot.px(ux), cy = plot.py(uy);
    for (const LadderRing& r : ladderRings(p.style)) {
      double radius = r.threshold * plot.scale;
      if (radius < 0.3) continue;
      svg += "<circle class=\"ring\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(radius) +
             "\" stroke=\"" + levelColour(r.level) + "\" stroke-opacity=\"0.55\" stroke-width=\"1\"><title>" +
             htmlEscape(p.name) + ": " + metres(r.threshold) + " (threshold " + std::to_string(r.threshold) +
             ", level " + std::to_string(r.level) + ")</title></circle>";
    }
    marks += "<g class=\"point\"><rect x=\"" + num(cx - 5) + "\" y=\"" + num(cy - 5) +
             "\" width=\"10\" height=\"10\" transform=\"rotate(45 " + num(cx) + " " + num(cy) +
             ")\" fill=\"#6a2c91\" stroke=\"#fff\" stroke-width=\"1.5\"/><text x=\"" + num(cx + 9) + "\" y=\"" +
             num(cy - 7) + "\" class=\"label\">" + htmlEscape(p.name) + "</text></g>";
  }
  svg += "</g>";

  // The route, one polyline per segment; dashed grey where the fix was lost.
  size_t stride = std::max<size_t>(1, (route.size() + MAX_ROUTE_VERTICES - 1) / MAX_ROUTE_VERTICES);
  svg += "<g class=\"route\" clip-path=\"url(#frame)\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
  std::string line;
  for (size_t i = 0; i < route.size(); ++i) {
    bool first = i == 0 || track.points[i].segment != track.points[i - 1].segment;
    bool last = i + 1 == route.size() || track.points[i + 1].segment != track.points[i].segment;
    if (!first && !last && i % stride != 0) continue;
    double x = plot.px(plot.x(route[i].lon)), y = plot.py(plot.y(route[i].lat));
    if (first && i > 0) {
      const Vertex& prev = route[i - 1];
      svg += "<path class=\"gap\" d=\"M" + num(plot.px(plot.x(prev.lon))) + " " + num(plot.py(plot.y(prev.lat))) + "L" +
             num(x) + " " + num(y) + "\" stroke=\"#888\" stroke-width=\"2\" stroke-dasharray=\"6 5\"/>";
    }
    line += (first ? "M" : "L") + num(x) + " " + num(y);
  }
  svg += "<path class=\"track\" d=\"" + line + "\" stroke=\"#1d3f8f\" stroke-width=\"3\" stroke-opacity=\"0.85\"/>";
  svg += "</g>";
  if (!route.empty()) {
    auto endMark = [&](const Vertex& v, const char* text, const char* colour) {
      double x = plot.px(plot.x(v.lon)), y = plot.py(plot.y(v.lat));
      return "<g class=\"end\"><circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"8\" fill=\"" + colour +
             "\" stroke=\"#fff\" stroke-width=\"2\"/><text x=\"" + num(x) + "\" y=\"" + num(y + 4) +
             "\" text-anchor=\"middle\" class=\"endtext\">" + text + "</text></g>";
    };
    marks += endMark(route.front(), "S", "#1f7a3a");
    marks += endMark(route.back(), "E", "#222222");
  }
  svg += marks;

  svg += "<g class=\"alerts\">";
  for (size_t i = 0; i < alerts.size(); ++i) {
    const ReplayAlert& a = alerts[i];
    double x = plot.px(plot.x(a.lon)), y = plot.py(plot.y(a.lat));
    svg += "<g class=\"alert-mark\"><circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"6\" fill=\"" +
           levelColour(a.level) + "\" stroke=\"#fff\" stroke-width=\"1.5\"><title>#" + std::to_string(i + 1) + " " +
           htmlEscape(a.text) + "</title></circle>";
    if (alerts.size() <= MAX_NUMBERED_ALERTS)
      svg += "<text x=\"" + num(x + 8) + "\" y=\"" + num(y + 12) + "\" class=\"alertnum\">" + std::to_string(i + 1) + "</text>";
    svg += "</g>";
  }
  svg += "</g>";
  svg += scaleBar(plot);
  if (offPlot)
    svg += "<text x=\"" + num(PLOT_WIDTH - 12) + "\" y=\"" + num(plot.height + SCALE_STRIP - 12) +
           "\" text-anchor=\"end\" class=\"note\">" +
           std::to_string(offPlot) + (offPlot == 1 ? " point lies" : " points lie") + " far off the plot</text>";
  svg += "</svg>";
  return svg;
}

}  // namespace sim
