// plot_marks.h - what goes on the report's plots without covering
// anything else: alert marks, grouped where they would pile up (one mark
// with a count for the group), placed so that no two marks touch, and the
// points' labels, each put beside its point where it meets no other label
// and no mark, or left out (the table names every point).
#ifndef VTALARM_SIM_REPORT_PLOT_MARKS_H
#define VTALARM_SIM_REPORT_PLOT_MARKS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct PlotXY {
  double x = 0, y = 0;  // pixels
};

struct PlotBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool meets(const PlotBox& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// Alerts whose places lie within `reach` pixels of a group's first one
// join that group; a group's place is the mean of its alerts'. Groups in
// the order of their first alerts.
struct MarkGroup {
  PlotXY at;
  std::vector<size_t> members;  // indexes into the places given, in order
};
std::vector<MarkGroup> groupMarks(const std::vector<PlotXY>& at, double reach);

// Places for discs of `radius`: each at its own place when free, else at
// the nearest free place on rings around it, inside width x height; no
// two closer than 2 x radius + gap.
std::vector<PlotXY> placeMarks(const std::vector<PlotXY>& at, double width, double height, double radius, double gap);

// A label's text width in pixels at a font size, a little more than a
// browser draws it (wide characters a full em, others 0.62 em).
double labelWidth(const std::string& utf8, double fontPx);

// For each label (its point's place and its width), where its text starts
// (its baseline's left end), tried at eight spots around the point; none
// when each would meet a label placed before or an obstacle, or leave the
// width x height frame.
std::vector<std::optional<PlotXY>> placeLabels(const std::vector<PlotXY>& points, const std::vector<double>& widths,
                                               double fontPx, const std::vector<PlotBox>& obstacles, double width,
                                               double height);

}  // namespace sim

#endif
