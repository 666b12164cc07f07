// point_row.cpp - splitting point rows.
#include "points/point_row.h"

#include <string.h>

int splitPointRow(const WCHAR*, PointFields* out) {
  memset(out, 0, sizeof(*out));
  return 0;
}
