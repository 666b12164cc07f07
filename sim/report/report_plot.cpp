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
//
// A grid of round degrees of the track's own datum (its lines are
// straight, and for a world-datum track slightly turned, since the
// conversion is linear) is labelled along the left and bottom edges.
// Alert marks are numbered discs that never cover each other: a mark whose
// place is taken moves to the nearest free place around it, joined to its
// true position by a thin line. The start and end marks are drawn last, on
// top of everything. With a tile server (--tiles), the map's tiles are laid
// under the plot, in place, when the page is viewed; without them (or
// offline) the plain ground shows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "alarm/alarm_rules.h"
#include "alarm/proximity.h"
#include "points/points_datum.h"
#include "points/tool_rows.h"
#include "position/datum.h"
#include "programs/host/host_readout.h"
#include "points/ground.h"
#include "report/fixed_text.h"
#include "report/plot_marks.h"
#include "report/report_html.h"

namespace sim {

namespace {

constexpr double PLOT_WIDTH = 960;
constexpr double MIN_ASPECT = 0.45, MAX_ASPECT = 1.0;   // height / width
constexpr double MIN_FRAME_UNITS = 3000;                // 300 m across at least
constexpr double MARGIN_PART = 0.1;
constexpr size_t MAX_ROUTE_VERTICES = 5000;
// The alarm looks at the first rows of the list only; later rows never
// alarm and are not drawn, so that the page grows with the rows that can.
constexpr size_t MAX_DRAWN_POINTS = WATCHED_POINTS;
constexpr double SCALE_STRIP = 34;  // below the frame: the scale bar and notes
constexpr double MARK_RADIUS = 9;   // an alert's numbered disc, or a group's
constexpr double MARK_GAP = 1.5;    // at least this much between two discs
// Alerts this close (pixels) to a group's first one join it.
constexpr double GROUP_REACH = 2 * MARK_RADIUS;
constexpr double LABEL_FONT_PX = 12;
constexpr double POINT_MARK_HALF = 7.5;  // a point's diamond, and its white edge
// Beyond: dots without a link or title, one path a level, so that the
// plot of a long drive's thousands of alerts stays small.
constexpr size_t MAX_LINKED_MARKS = 1000;
constexpr size_t SPILL_BYTES = 64 << 10;
constexpr int MAX_TILES = 48;
constexpr double ARC_MS_PER_DEG = host::ARC_MS_PER_DEGREE;
constexpr double WEB_MERCATOR_M_PER_PX_Z0 = 156543.03392;
constexpr double PI_VALUE = 3.14159265358979323846;

struct Vertex {
  double lon, lat;  // arc-milliseconds, Tokyo datum
};

Vertex tokyoOf(double lon, double lat, ReplayDatum datum) {
  if (datum == ReplayDatum::Tokyo) return {lon, lat};
  // The tool's conversion (position/datum.h), without its truncation.
  return {lat * DATUM_LON_FROM_LAT + lon * DATUM_LON_FROM_LON - DATUM_LON_OFFSET,
          lat * DATUM_LAT_FROM_LAT - lon * DATUM_LAT_FROM_LON - DATUM_LAT_OFFSET};
}

Vertex tokyo(const TrackPoint& p, ReplayDatum datum) { return tokyoOf(p.lon, p.lat, datum); }

class Plot {
 public:
  Plot(double lon0, double lat0) : lon0_(lon0), lat0_(lat0) {}
  double x(double lon) const { return (lon - lon0_) * PROXIMITY_LON_SCALE * PROXIMITY_DISTANCE_SCALE; }
  double y(double lat) const { return (lat - lat0_) * PROXIMITY_LAT_SCALE * PROXIMITY_DISTANCE_SCALE; }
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
  // Tokyo-datum arc-milliseconds of a plot unit position.
  double lonAt(double ux) const { return lon0_ + ux / (PROXIMITY_LON_SCALE * PROXIMITY_DISTANCE_SCALE); }
  double latAt(double uy) const { return lat0_ + uy / (PROXIMITY_LAT_SCALE * PROXIMITY_DISTANCE_SCALE); }
  // Pixel position of a Tokyo-datum position.
  double pxOf(const Vertex& v) const { return px(x(v.lon)); }
  double pyOf(const Vertex& v) const { return py(y(v.lat)); }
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

std::string num(double v) { return oneDecimal(v); }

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


// The frame's corners in the datum of the track (degrees): the grid and
// the tiles are laid in it.
struct DegreesBox {
  double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
};

DegreesBox frameDegrees(const Plot& plot, ReplayDatum datum) {
  DegreesBox b{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (double ux : {plot.minX, plot.maxX})
    for (double uy : {plot.minY, plot.maxY}) {
      double lon = plot.lonAt(ux), lat = plot.latAt(uy);
      DegreesPosition d{lon / ARC_MS_PER_DEG, lat / ARC_MS_PER_DEG};
      if (datum == ReplayDatum::World) {
        ArcMsPosition t{static_cast<int32_t>(std::lround(lon)), static_cast<int32_t>(std::lround(lat))};
        d = worldDegreesFromTokyo(t);
      }
      b.lonMin = std::min(b.lonMin, d.lon), b.lonMax = std::max(b.lonMax, d.lon);
      b.latMin = std::min(b.latMin, d.lat), b.latMax = std::max(b.latMax, d.lat);
    }
  return b;
}

// A pixel position of degrees in the track's datum.
Vertex pixelOf(const Plot& plot, double lonDeg, double latDeg, ReplayDatum datum) {
  Vertex t = tokyoOf(lonDeg * ARC_MS_PER_DEG, latDeg * ARC_MS_PER_DEG, datum);
  return {plot.pxOf(t), plot.pyOf(t)};
}

std::string degreesLabel(double v, double step, char hemisphere) {
  int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : step >= 0.001 ? 3 : 4;
  char t[32];
  std::snprintf(t, sizeof t, "%.*f°%c", decimals, v, hemisphere);
  return t;
}

// Lines of round degrees, about four to eight across the frame.
std::string gridSvg(const Plot& plot, ReplayDatum datum) {
  static const double STEPS[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
  DegreesBox b = frameDegrees(plot, datum);
  double span = std::max(b.lonMax - b.lonMin, b.latMax - b.latMin);
  double step = STEPS[0];
  for (double s : STEPS)
    if (span / s >= 4) step = s;
  std::string lines, labels;
  double pad = step;  // lines reach past the frame; the clip trims them
  for (double lon = std::ceil(b.lonMin / step) * step; lon <= b.lonMax; lon += step) {
    Vertex a = pixelOf(plot, lon, b.latMin - pad, datum), c = pixelOf(plot, lon, b.latMax + pad, datum);
    lines += "M" + num(a.lon) + " " + num(a.lat) + "L" + num(c.lon) + " " + num(c.lat);
    double t = (plot.height - a.lat) / (c.lat - a.lat);
    double xb = a.lon + t * (c.lon - a.lon);
    if (xb > 40 && xb < PLOT_WIDTH - 40)
      labels += "<text x=\"" + num(xb + 3) + "\" y=\"" + num(plot.height - 5) + "\" class=\"gridlabel\">" +
                degreesLabel(lon, step, 'E') + "</text>";
  }
  for (double lat = std::ceil(b.latMin / step) * step; lat <= b.latMax; lat += step) {
    Vertex a = pixelOf(plot, b.lonMin - pad, lat, datum), c = pixelOf(plot, b.lonMax + pad, lat, datum);
    lines += "M" + num(a.lon) + " " + num(a.lat) + "L" + num(c.lon) + " " + num(c.lat);
    double t = (0 - a.lon) / (c.lon - a.lon);
    double yl = a.lat + t * (c.lat - a.lat);
    if (yl > 16 && yl < plot.height - 24)
      labels += "<text x=\"4\" y=\"" + num(yl - 3) + "\" class=\"gridlabel\">" + degreesLabel(lat, step, 'N') + "</text>";
  }
  return "<g class=\"grid\" clip-path=\"url(#frame)\"><path d=\"" + lines +
         "\" stroke=\"#b9bcc6\" stroke-width=\"0.7\" stroke-dasharray=\"3 3\" fill=\"none\"/>" + labels + "</g>";
}

// Web map tiles ({z}/{x}/{y} in the template) covering the frame, each
// laid on its own place (the tiles are in WGS84).
std::string tilesSvg(const Plot& plot, const std::string& templ) {
  DegreesBox b = frameDegrees(plot, ReplayDatum::World);
  double midLat = (b.latMin + b.latMax) / 2;
  double metresPerPixel = (b.lonMax - b.lonMin) * 111320.0 * std::cos(midLat * PI_VALUE / 180) / PLOT_WIDTH;
  int zoom = static_cast<int>(std::lround(std::log2(WEB_MERCATOR_M_PER_PX_Z0 * std::cos(midLat * PI_VALUE / 180) /
                                                    std::max(metresPerPixel, 0.01))));
  zoom = std::clamp(zoom, 0, 19);
  auto tileX = [](double lon, int z) { return (lon + 180.0) / 360.0 * std::ldexp(1.0, z); };
  auto tileY = [](double lat, int z) {
    double r = lat * PI_VALUE / 180;
    return (1 - std::log(std::tan(r) + 1 / std::cos(r)) / PI_VALUE) / 2 * std::ldexp(1.0, z);
  };
  auto lonOf = [](double x, int z) { return x / std::ldexp(1.0, z) * 360.0 - 180.0; };
  auto latOf = [](double y, int z) {
    double n = PI_VALUE - 2 * PI_VALUE * y / std::ldexp(1.0, z);
    return 180.0 / PI_VALUE * std::atan(std::sinh(n));
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (;; --zoom) {
    x0 = static_cast<int>(std::floor(tileX(b.lonMin, zoom))), x1 = static_cast<int>(std::floor(tileX(b.lonMax, zoom)));
    y0 = static_cast<int>(std::floor(tileY(b.latMax, zoom))), y1 = static_cast<int>(std::floor(tileY(b.latMin, zoom)));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) <= MAX_TILES || zoom == 0) break;
  }
  auto replaceAll = [](std::string s, const std::string& key, const std::string& value) {
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size())) s.replace(at, key.size(), value);
    return s;
  };
  std::string out = "<g class=\"tiles\" clip-path=\"url(#frame)\">";
  for (int tx = x0; tx <= x1; ++tx)
    for (int ty = y0; ty <= y1; ++ty) {
      Vertex nw = pixelOf(plot, lonOf(tx, zoom), latOf(ty, zoom), ReplayDatum::World);
      Vertex se = pixelOf(plot, lonOf(tx + 1, zoom), latOf(ty + 1, zoom), ReplayDatum::World);
      std::string url = replaceAll(replaceAll(replaceAll(templ, "{z}", std::to_string(zoom)), "{x}", std::to_string(tx)),
                                   "{y}", std::to_string(ty));
      out += "<image class=\"tile\" href=\"" + htmlEscape(url) + "\" x=\"" + num(nw.lon) + "\" y=\"" + num(nw.lat) +
             "\" width=\"" + num(se.lon - nw.lon) + "\" height=\"" + num(se.lat - nw.lat) +
             "\" preserveAspectRatio=\"none\" opacity=\"0.75\"/>";
    }
  return out + "</g>";
}

}  // namespace

const char* levelColour(int level) {
  switch (level) {
    case 1: return "#3b7dd8";
    case 2: return "#2e9e5b";
    case 3: return "#e08a1e";
    default: return "#d8343b";
  }
}

std::vector<LadderRing> ladderRings(int style) {
  LadderStep steps[MAX_LADDER_STEPS];
  int count = ladderSteps(style, steps);
  std::vector<LadderRing> rings;
  for (int k = 0; k < count; ++k) {
    const LadderStep& step = steps[k];
    std::string label;
    if (step.metres != LADDER_NO_METRES) {
      label = std::to_string(step.metres) + " m";
    } else {
      // The message's words before the name ("10km %s", "5 km %s"), the
      // number and its unit a blank apart.
      for (const WCHAR* c = step.format; *c && *c != '%'; ++c)
        if (*c != ' ') {
          if (!label.empty() && std::isdigit(static_cast<unsigned char>(label.back())) && !(*c >= '0' && *c <= '9')) label += ' ';
          label += static_cast<char>(*c);
        }
    }
    rings.push_back({step.threshold, step.level, label});
  }
  return rings;
}

void writeRoutePlotSvg(std::ostream& out, const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                       const ReplayAlerts& alerts, const std::string& tiles,
                       std::vector<std::vector<size_t>>* groupLists) {
  // The route's vertices, converted as they are needed: a long track's
  // copy would be the biggest thing the plot holds.
  struct Route {
    const TrackPoints& points;
    ReplayDatum datum;
    size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }
    Vertex operator[](size_t i) const { return tokyo(points[i], datum); }
    Vertex front() const { return (*this)[0]; }
    Vertex back() const { return (*this)[points.size() - 1]; }
  } route{track.points, datum};
  Vertex origin = route.empty() ? Vertex{0, 0} : route.front();
  Plot plot(origin.lon, origin.lat);
  for (size_t i = 0; i < route.size(); ++i) {
    Vertex v = route[i];
    plot.include(plot.x(v.lon), plot.y(v.lat));
  }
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
  // The text goes out in pieces of about SPILL_BYTES: a long drive's plot
  // is a megabyte.
  std::string svg;
  svg.reserve(2 * SPILL_BYTES);
  auto spill = [&] {
    if (svg.size() < SPILL_BYTES) return;
    out << svg;
    svg.clear();
  };
  svg += "<svg id=\"route-plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(PLOT_WIDTH) +
                    " " + num(total) + "\" width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(total) +
                    "\" role=\"img\" aria-label=\"Route, points and alerts\">";
  svg += "<defs><clipPath id=\"frame\"><rect width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(plot.height) +
         "\"/></clipPath></defs>";
  svg += "<rect width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(total) + "\" fill=\"#ffffff\"/>";
  svg += "<rect class=\"ground\" width=\"" + num(PLOT_WIDTH) + "\" height=\"" + num(plot.height) + "\" fill=\"#f6f4ec\"/>";
  if (!tiles.empty()) svg += tilesSvg(plot, tiles);
  svg += gridSvg(plot, datum);
  svg += "<path d=\"M0 " + num(plot.height) + "H" + num(PLOT_WIDTH) + "\" stroke=\"#d9dce3\"/>";

  // Rings first, widest first, so that the narrow ones stay visible.
  std::vector<std::pair<size_t, PlotXY>> drawnPoints;
  svg += "<g class=\"rings\" clip-path=\"url(#frame)\" fill=\"none\">";
  size_t offPlot = 0;
  size_t drawn = std::min(points.size(), MAX_DRAWN_POINTS);
  for (size_t k = 0; k < drawn; ++k) {
    const ReplayPoint& p = points[k];
    double ux = plot.x(p.lon), uy = plot.y(p.lat);
    std::vector<LadderRing> rings = ladderRings(p.style);
    if (rings.empty() || plot.outside(ux, uy) > rings.front().threshold) {
      ++offPlot;
      continue;
    }
    double cx = plot.px(ux), cy = plot.py(uy);
    for (const LadderRing& r : rings) {
      double radius = r.threshold * plot.scale;
      if (radius < 0.3) continue;
      RingRadii ground = ringGroundRadii({p.lon, p.lat}, r.threshold);
      svg += "<circle class=\"ring\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(radius) +
             "\" stroke=\"" + levelColour(r.level) + "\" stroke-opacity=\"0.55\" stroke-width=\"1\"><title>" +
             htmlEscape(p.name) + ": the " + htmlEscape(r.label) + " step (threshold " + std::to_string(r.threshold) +
             ", level " + std::to_string(r.level) + "), on the ground ";
      appendGroundRadii(svg, ground.northSouth, ground.eastWest);
      svg += "</title></circle>";
    }
    drawnPoints.push_back({k, {cx, cy}});
    spill();
  }
  svg += "</g>";

  // The route, one polyline per segment; dashed grey where the fix was lost.
  size_t stride = std::max<size_t>(1, (route.size() + MAX_ROUTE_VERTICES - 1) / MAX_ROUTE_VERTICES);
  svg += "<g class=\"route\" clip-path=\"url(#frame)\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
  std::string line;
  for (size_t i = 0; i < route.size(); ++i) {
    bool first = track.startsSegment(i);
    bool last = track.endsSegment(i);
    if (!first && !last && i % stride != 0) continue;
    Vertex v = route[i];
    double x = plot.px(plot.x(v.lon)), y = plot.py(plot.y(v.lat));
    if (first && i > 0) {
      Vertex prev = route[i - 1];
      svg += "<path class=\"gap\" d=\"M" + num(plot.px(plot.x(prev.lon))) + " " + num(plot.py(plot.y(prev.lat))) + "L" +
             num(x) + " " + num(y) + "\" stroke=\"#888\" stroke-width=\"2\" stroke-dasharray=\"6 5\"/>";
    }
    line += first ? 'M' : 'L';
    appendOneDecimal(line, x);
    line += ' ';
    appendOneDecimal(line, y);
  }
  svg += "<path class=\"track\" d=\"" + line + "\" stroke=\"#1d3f8f\" stroke-width=\"3\" stroke-opacity=\"0.85\"/>";
  svg += "</g>";
  out << svg;
  svg.clear();

  // Alerts that would pile up are one mark with their count; the marks are
  // placed apart, then the points' labels where they cover no mark.
  size_t linked = std::min(alerts.size(), MAX_LINKED_MARKS);
  std::vector<PlotXY> trueAt;
  trueAt.reserve(linked);
  for (size_t i = 0; i < linked; ++i) trueAt.push_back({plot.px(plot.x(alerts[i].lon)), plot.py(plot.y(alerts[i].lat))});
  std::vector<MarkGroup> groups = groupMarks(trueAt, GROUP_REACH);
  std::vector<PlotXY> groupAt;
  for (const MarkGroup& g : groups) groupAt.push_back(g.at);
  std::vector<PlotXY> discs = placeMarks(groupAt, PLOT_WIDTH, plot.height, MARK_RADIUS, MARK_GAP);
  std::vector<PlotBox> obstacles;
  for (const PlotXY& d : discs) obstacles.push_back({d.x - MARK_RADIUS, d.y - MARK_RADIUS, d.x + MARK_RADIUS, d.y + MARK_RADIUS});
  if (!route.empty())
    for (const Vertex& v : {route.front(), route.back()}) {
      double x = plot.px(plot.x(v.lon)), y = plot.py(plot.y(v.lat));
      obstacles.push_back({x - 10, y - 10, x + 10, y + 10});
    }
  std::vector<PlotXY> labelled;
  std::vector<double> widths;
  for (const auto& [k, at] : drawnPoints) {
    obstacles.push_back({at.x - POINT_MARK_HALF, at.y - POINT_MARK_HALF, at.x + POINT_MARK_HALF, at.y + POINT_MARK_HALF});
    labelled.push_back(at);
    widths.push_back(labelWidth(points[k].name, LABEL_FONT_PX));
  }
  std::vector<std::optional<PlotXY>> labels = placeLabels(labelled, widths, LABEL_FONT_PX, obstacles, PLOT_WIDTH, plot.height);
  size_t unlabelled = 0;
  svg += "<g class=\"points\">";
  for (size_t j = 0; j < drawnPoints.size(); ++j) {
    const auto& [k, at] = drawnPoints[j];
    std::string n = std::to_string(k + 1);
    svg += "<a href=\"#closeup-" + n + "\"><g class=\"point\" id=\"plot-point-" + n + "\"><title>" + htmlEscape(points[k].name) +
           " (close-up)</title><rect x=\"" + num(at.x - 5) + "\" y=\"" + num(at.y - 5) +
           "\" width=\"10\" height=\"10\" transform=\"rotate(45 " + num(at.x) + " " + num(at.y) +
           ")\" fill=\"#6a2c91\" stroke=\"#fff\" stroke-width=\"1.5\"/>";
    if (labels[j])
      svg += "<text x=\"" + num(labels[j]->x) + "\" y=\"" + num(labels[j]->y) + "\" class=\"label\">" +
             htmlEscape(points[k].name) + "</text>";
    else
      ++unlabelled;
    svg += "</g></a>";
    spill();
  }
  svg += "</g>";

  svg += "<g class=\"alerts\">";
  size_t multiple = 0;  // groups of more than one alert so far
  for (size_t g = 0; g < groups.size(); ++g) {
    const MarkGroup& group = groups[g];
    const PlotXY& d = discs[g];
    size_t first = group.members.front();
    const ReplayAlert& a = alerts[first];
    std::string n = std::to_string(first + 1);
    bool single = group.members.size() == 1;
    // A leader from the disc to where its alert fired (a group's: to each).
    std::string leaders;
    for (size_t i : group.members) {
      const PlotXY& t = trueAt[i];
      if (std::hypot(d.x - t.x, d.y - t.y) > 0.5 && (single || i == first))
        leaders += "<path class=\"leader\" d=\"M" + num(t.x) + " " + num(t.y) + "L" + num(d.x) + " " + num(d.y) +
                   "\" stroke=\"#444\" stroke-width=\"1\"/>";
      leaders += "<circle cx=\"" + num(t.x) + "\" cy=\"" + num(t.y) + "\" r=\"2.5\" fill=\"" +
                 (single ? std::string("#444") : std::string(levelColour(alerts[i].level))) + "\"/>";
    }
    if (single) {
      svg += "<a href=\"#alert-" + n + "\"><g class=\"alert-mark\" data-count=\"1\">" + leaders +
             "<circle class=\"alert-disc\" cx=\"" + num(d.x) + "\" cy=\"" + num(d.y) + "\" r=\"" + num(MARK_RADIUS) +
             "\" fill=\"" + levelColour(a.level) + "\" stroke=\"#fff\" stroke-width=\"1.5\"><title>#" + n + " " +
             htmlEscape(a.text) + "</title></circle><text x=\"" + num(d.x) + "\" y=\"" + num(d.y + 3.5) +
             "\" text-anchor=\"middle\" class=\"alertnum\">" + n + "</text></g></a>";
    } else {
      int top = 0;
      for (size_t i : group.members) top = std::max(top, alerts[i].level);
      std::string count = std::to_string(group.members.size());
      std::string last = std::to_string(group.members.back() + 1);
      svg += "<a href=\"#group-" + std::to_string(++multiple) + "\"><g class=\"alert-mark alert-group\" data-count=\"" + count +
             "\">" + leaders + "<circle class=\"alert-disc group-disc\" cx=\"" + num(d.x) + "\" cy=\"" + num(d.y) +
             "\" r=\"" + num(MARK_RADIUS) + "\" fill=\"#ffffff\" stroke=\"" + levelColour(top) +
             "\" stroke-width=\"3\"><title>" + count + " alerts, #" + n + " to #" + last +
             " (open the list)</title></circle><text x=\"" + num(d.x) + "\" y=\"" + num(d.y + 3.5) +
             "\" text-anchor=\"middle\" class=\"groupnum\">" + count + "</text></g></a>";
      if (groupLists) {
        std::vector<size_t> members = group.members;
        groupLists->push_back(std::move(members));
      }
    }
    spill();
  }
  // The alerts past the linked ones: one path of dots a level, written as
  // it is made.
  for (int level = 0; level <= HIGHEST_ALARM_LEVEL; ++level) {
    bool any = false;
    for (size_t i = linked; i < alerts.size(); ++i) {
      const ReplayAlert& a = alerts[i];
      if (std::clamp(a.level, 0, HIGHEST_ALARM_LEVEL) != level) continue;
      if (!any) svg += "<path class=\"alert-dots\" d=\"";
      any = true;
      svg += 'M';
      appendOneDecimal(svg, plot.px(plot.x(a.lon)));
      svg += ' ';
      appendOneDecimal(svg, plot.py(plot.y(a.lat)));
      svg += "h0";
      spill();
    }
    if (any) svg += "\" stroke=\"" + std::string(levelColour(level)) + "\" stroke-width=\"8\" stroke-linecap=\"round\"/>";
  }
  svg += "</g>";
  if (!route.empty()) {
    auto endMark = [&](const Vertex& v, const char* text, const char* colour) {
      double x = plot.px(plot.x(v.lon)), y = plot.py(plot.y(v.lat));
      return "<g class=\"end\"><circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"8\" fill=\"" + colour +
             "\" stroke=\"#fff\" stroke-width=\"2\"/><text x=\"" + num(x) + "\" y=\"" + num(y + 4) +
             "\" text-anchor=\"middle\" class=\"endtext\">" + text + "</text></g>";
    };
    svg += endMark(route.back(), "E", "#222222");
    svg += endMark(route.front(), "S", "#1f7a3a");
  }
  svg += scaleBar(plot);
  if (offPlot)
    svg += "<text x=\"" + num(PLOT_WIDTH - 12) + "\" y=\"" + num(plot.height + SCALE_STRIP - 12) +
           "\" text-anchor=\"end\" class=\"note\">" +
           std::to_string(offPlot) + (offPlot == 1 ? " point lies" : " points lie") + " far off the plot</text>";
  if (unlabelled)
    svg += "<text x=\"" + num(PLOT_WIDTH - 12) + "\" y=\"" + num(plot.height + SCALE_STRIP - 26) +
           "\" text-anchor=\"end\" class=\"note\">" + std::to_string(unlabelled) +
           (unlabelled == 1 ? " point's name" : " points' names") + " left out where no room was free: see the table</text>";
  if (points.size() > drawn)
    svg += "<text x=\"" + num(PLOT_WIDTH / 2) + "\" y=\"" + num(plot.height + SCALE_STRIP - 12) +
           "\" text-anchor=\"middle\" class=\"note\">" +
           std::to_string(points.size() - drawn) + " rows past the first " + std::to_string(MAX_DRAWN_POINTS) +
           " never alarm and are not drawn</text>";
  svg += "</svg>";
  out << svg;
}

std::string routePlotSvg(const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                         const ReplayAlerts& alerts, const std::string& tiles) {
  std::ostringstream out;
  writeRoutePlotSvg(out, track, datum, points, alerts, tiles);
  return out.str();
}

}  // namespace sim
