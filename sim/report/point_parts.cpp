// point_parts.cpp - the points' shares of the report, a point at a time.
#include "report/point_parts.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "points/tool_rows.h"
#include "report/report_closeup.h"

namespace sim {

namespace {

// Threads beside the calling one at most: the page's other parts are
// being made on threads of their own meanwhile.
constexpr unsigned MAX_HELPERS = 7;
// Points taken at a time: the closest approaches follow the route once
// for all of them.
constexpr size_t BLOCK = 8;

}  // namespace

PointParts pointParts(const Track& track, ReplayDatum datum, const ReplayResult& r, const PointRow& row,
                      bool threads) {
  size_t count = r.points.size(), watched = std::min(count, WATCHED_POINTS);
  PointParts parts;
  parts.ladders.resize(count);
  parts.approaches.resize(count);
  parts.closeUps.resize(watched);
  parts.rows.resize(count);
  std::vector<ArcMsPosition> route = tokyoRoute(track, datum);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t from = next.fetch_add(BLOCK); from < count; from = next.fetch_add(BLOCK)) {
      size_t to = std::min(from + BLOCK, count);
      std::vector<PointApproach> approaches = pointApproaches(track, route, r.points, r.alerts, from, to);
      std::move(approaches.begin(), approaches.end(), parts.approaches.begin() + static_cast<ptrdiff_t>(from));
      for (size_t k = from; k < to && k < watched; ++k) {
        parts.ladders[k] = pointLadder(track, route, r, k);
        parts.closeUps[k] = closeUpFigure(route, r, k, parts.ladders[k]);
      }
      for (size_t k = from; k < to; ++k) parts.rows[k] = row(k, parts.ladders[k], parts.approaches[k]);
    }
  };
  std::vector<std::future<void>> helpers;
  if (threads) {
    unsigned helping = std::min(MAX_HELPERS, std::max(2u, std::thread::hardware_concurrency()) - 1);
    for (unsigned i = 0; i < helping && (i + 1) * BLOCK < count; ++i) helpers.push_back(std::async(std::launch::async, work));
  }
  work();
  for (std::future<void>& helper : helpers) helper.get();
  return parts;
}

}  // namespace sim
