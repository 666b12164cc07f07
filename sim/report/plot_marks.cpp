// plot_marks.cpp - grouping and placing the plots' marks and labels.
#include "report/plot_marks.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Gathers nearby places into groups, shifts marks apart where room can be found, and picks spots
// for text labels. All of it works greedily in input order: an item is tested against those
// settled before it and does not move them, so the order of the input shapes the result. Grouping
// and mark placing find earlier places through the Cells grid, which holds only indexes into the
// caller's vectors; labels are tested against a plain list of boxes. A mark always gets a place, a
// label may get none.
constexpr int MARK_RINGS = 12, MARK_ANGLES = 16;  // places tried around a taken one
constexpr double PI_VALUE = 3.14159265358979323846;
// Squares of distances this much (relatively) off the square of a bound
// belong to distances surely on that side of it, whatever the rounding.
constexpr double SQUARE_MARGIN = 1e-9;
constexpr int MOST_CELLS_A_SIDE = 4096;

// Square cells a spacing wide, so that a place is tested against the
// places of its own and the eight cells around it only.
class Cells {
 public:
  // The cell holding the far edge gives the count: width 100 at spacing 10 falls in cell 10, so
  // there are 11 columns. Places past the last cell share it, which costs extra tests but loses no
  // neighbour.
  Cells(double width, double height, double spacing) : spacing_(spacing) {
    columns_ = cellOf(width, MOST_CELLS_A_SIDE) + 1, rows_ = cellOf(height, MOST_CELLS_A_SIDE) + 1;
    cells_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  }
  // A place that is no number (it blocks no other) goes into the first cell.
  int cellOf(double v, int count) const {
    double cell = v / spacing_;
    if (!(cell >= 0)) return 0;
    return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
  }
  // Stops at the first index f accepts. Only distances up to the spacing are covered, so callers
  // must not test for larger ones: at spacing 10, x = 19 is in cell 1 and the search spans 0 to
  // just under 30.
  template <typename F>
  bool any(const PlotXY& p, F&& f) const {
    int cx = cellOf(p.x, columns_), cy = cellOf(p.y, rows_);
    for (int j = std::max(cy - 1, 0); j <= std::min(cy + 1, rows_ - 1); ++j)
      for (int i = std::max(cx - 1, 0); i <= std::min(cx + 1, columns_ - 1); ++i)
        for (size_t k : cells_[static_cast<size_t>(j) * static_cast<size_t>(columns_) + static_cast<size_t>(i)])
          if (f(k)) return true;
    return false;
  }
  void add(const PlotXY& p, size_t k) {
    cells_[static_cast<size_t>(cellOf(p.y, rows_)) * static_cast<size_t>(columns_) + static_cast<size_t>(cellOf(p.x, columns_))]
        .push_back(k);
  }

 private:
  double spacing_;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<size_t>> cells_;
};

}  // namespace

std::vector<MarkGroup> groupMarks(const std::vector<PlotXY>& at, double reach) {
  std::vector<MarkGroup> groups;
  if (at.empty()) return groups;
  double maxX = 0, maxY = 0;
  for (const PlotXY& p : at)
    if (std::isfinite(p.x) && std::isfinite(p.y)) maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
  Cells cells(maxX + reach, maxY + reach, reach);
  std::vector<PlotXY> firsts;
  for (size_t i = 0; i < at.size(); ++i) {
    const PlotXY& p = at[i];
    size_t found = groups.size();
    cells.any(p, [&](size_t g) {
      // Measured from the group's first place, not its centre, so a group cannot creep along a
      // row: with reach 10, places at 0, 8 and 16 give one group of 0 and 8 and another starting
      // at 16.
      if (std::hypot(firsts[g].x - p.x, firsts[g].y - p.y) > reach) return false;
      found = g;
      return true;
    });
    if (found == groups.size()) {
      groups.push_back({p, {}});
      firsts.push_back(p);
      cells.add(p, found);
    }
    groups[found].members.push_back(i);
  }
  for (MarkGroup& g : groups) {
    double x = 0, y = 0;
    for (size_t i : g.members) x += at[i].x, y += at[i].y;
    g.at = {x / static_cast<double>(g.members.size()), y / static_cast<double>(g.members.size())};
  }
  return groups;
}

std::vector<PlotXY> placeMarks(const std::vector<PlotXY>& at, double width, double height, double radius, double gap) {
  std::vector<PlotXY> placed;
  placed.reserve(at.size());
  double apart = 2 * radius + gap;
  double apartSquared = apart * apart;
  Cells cells(width, height, apart);
  auto free = [&](const PlotXY& p) {
    return !cells.any(p, [&](size_t k) {
      double dx = placed[k].x - p.x, dy = placed[k].y - p.y, squared = dx * dx + dy * dy;
      // The squares settle the clear cases; hypot decides only within the margin of the bound.
      // Marks exactly apart from each other count as free.
      if (squared > apartSquared * (1 + SQUARE_MARGIN)) return false;
      return squared < apartSquared * (1 - SQUARE_MARGIN) || std::hypot(dx, dy) < apart;
    });
  };
  // Width and height must be at least 2 * radius, because clamp needs its lower bound not to
  // exceed its upper one.
  auto inside = [&](PlotXY p) {
    return PlotXY{std::clamp(p.x, radius, width - radius), std::clamp(p.y, radius, height - radius)};
  };
  for (const PlotXY& v : at) {
    PlotXY base = inside(v), chosen = base;
    bool done = free(base);
    // Ring n lies n * apart out and tries 16n angles, starting straight up, so tries are about
    // equally dense on each ring. The first free one wins; if all 1248 (16 times the sum of 1 to
    // 12) are taken, the mark stays at base and overlaps.
    for (int ring = 1; ring <= MARK_RINGS && !done; ++ring)
      for (int k = 0; k < MARK_ANGLES * ring && !done; ++k) {
        double angle = 2 * PI_VALUE * k / (MARK_ANGLES * ring) - PI_VALUE / 2;
        PlotXY p = inside({base.x + ring * apart * std::cos(angle), base.y + ring * apart * std::sin(angle)});
        if (free(p)) chosen = p, done = true;
      }
    // Filed before the push, while placed.size() is still the index this mark will get.
    cells.add(chosen, placed.size());
    placed.push_back(chosen);
  }
  return placed;
}

double labelWidth(const std::string& utf8, double fontPx) {
  double w = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // The lead byte tells the length: three or four bytes count as a full font size, two as 0.8
    // and ASCII as 0.62. At 10 px, one ASCII letter and one kana give 6.2 + 10 + 4 = 20.2.
    w += c >= 0xE0 ? fontPx : c >= 0x80 ? 0.8 * fontPx : 0.62 * fontPx;
  }
  return w + 4;  // the white halo round the letters
}

std::vector<std::optional<PlotXY>> placeLabels(const std::vector<PlotXY>& points, const std::vector<double>& widths,
                                               double fontPx, const std::vector<PlotBox>& obstacles, double width,
                                               double height) {
  std::vector<std::optional<PlotXY>> out(points.size());
  std::vector<PlotBox> taken = obstacles;
  double ascent = fontPx * 0.95, descent = fontPx * 0.3, off = 8;
  for (size_t i = 0; i < points.size(); ++i) {
    const PlotXY& p = points[i];
    double w = widths[i];
    // Baseline starts: right above, right below, left above, left below,
    // above, below, right, left.
    const PlotXY spots[] = {{p.x + off, p.y - off},          {p.x + off, p.y + off + ascent},
                            {p.x - off - w, p.y - off},      {p.x - off - w, p.y + off + ascent},
                            {p.x - w / 2, p.y - off - 2},    {p.x - w / 2, p.y + off + ascent + 2},
                            {p.x + off + 2, p.y + ascent / 2}, {p.x - off - 2 - w, p.y + ascent / 2}};
    for (const PlotXY& s : spots) {
      // A spot is where the baseline starts, so the box reaches up by the ascent and down by the
      // descent: at 10 px, a baseline at y = 50 takes 40.5 to 53.
      PlotBox box{s.x - 1, s.y - ascent, s.x + w, s.y + descent};
      if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height) continue;
      bool clear = true;
      for (const PlotBox& t : taken)
        if (t.meets(box)) {
          clear = false;
          break;
        }
      if (!clear) continue;
      out[i] = s;
      taken.push_back(box);
      break;
    }
  }
  return out;
}

}  // namespace sim
