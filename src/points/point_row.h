// point_row.h - the text of one point-list row, "name,longitude,latitude",
// and the one way every reader splits it.
#ifndef VTALARM_POINTS_POINT_ROW_H
#define VTALARM_POINTS_POINT_ROW_H

#include <windows.h>

#define POINT_ROW_UNITS 128     // a row and its terminator
#define POINT_NAME_UNITS 64     // a name of up to 63 units and its terminator
#define POINT_NUMBER_UNITS 16

struct PointFields {
  WCHAR name[POINT_ROW_UNITS];
  WCHAR lonText[POINT_NUMBER_UNITS];
  WCHAR latText[POINT_NUMBER_UNITS];
  LONG lon;
  LONG lat;
};

// Splits a row into name, longitude and latitude. Gives 1 when the row has
// all three fields, else 0 (the fields then hold what could be found).
int splitPointRow(const WCHAR* row, PointFields* out);

#endif
