// point_scan_model.h - the points a custom information file holds, found
// the plain way: the reader's states stepped one byte at a time over the
// whole file in memory, the nine bytes behind a candidate pair looked at in
// place. The reader's own tests hold its rows against this on files built
// to meet its edges (files cut at every length, records across the ends of
// the stream's buffer).
#ifndef VTALARM_TESTS_POINTS_POINT_SCAN_MODEL_H
#define VTALARM_TESTS_POINTS_POINT_SCAN_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace pointstest {

struct ModelPoint {
  std::string name;  // code page 932 bytes as kept: up to a zero byte, at most 63, cut at a character
  int32_t lon = 0;
  int32_t lat = 0;
};

std::vector<ModelPoint> modelPoints(const std::string& file);

}  // namespace pointstest

#endif
