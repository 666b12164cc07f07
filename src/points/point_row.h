// point_row.h - the text of one point-list row, "name,longitude,latitude",
// and the one way every reader of the list splits it.
#ifndef VTALARM_POINTS_POINT_ROW_H
#define VTALARM_POINTS_POINT_ROW_H

#include <windows.h>

#define POINT_ROW_UNITS 128     // a row and its terminator
#define POINT_NAME_UNITS 64     // a name of up to 63 units and its terminator
#define POINT_NUMBER_UNITS 16

// Written with this format by the file reader only.
#define POINT_ROW_FORMAT TEXT("%s,%d,%d")

struct PointFields {
  WCHAR name[POINT_ROW_UNITS];
  WCHAR lonText[POINT_NUMBER_UNITS];
  WCHAR latText[POINT_NUMBER_UNITS];
  LONG lon;
  LONG lat;
};

// Splits a row into name, longitude and latitude. Gives 1 when the row has
// all three fields, else 0 (the fields then hold what could be found).
//
// The row is split from the right: the last comma starts the latitude, the
// comma before it the longitude, and everything in front of that is the
// name. A name may therefore be empty or hold commas and still split; the
// ",\n" tokenising would find a token missing in such rows or shift the
// fields. Both number fields must be decimal numbers (an optional '-', 1 to
// 10 digits); lonText / latText keep the digits as they stand in the row.
int splitPointRow(const WCHAR* row, PointFields* out);

// Where the fields of a complete row stand: the name is the first
// nameLength units, the longitude's lonLength digits follow its comma and
// the latitude's latLength digits the next one.
struct PointRowParts {
  int nameLength;
  int lonLength;
  int latLength;
  LONG lon;
  LONG lat;
};

// The split of splitPointRow without copying a field: gives 1 and the
// parts when the `length` units of row hold all three fields, else 0. The
// proximity pass reads every row each second through this.
int findPointRowParts(const WCHAR* row, int length, PointRowParts* parts);

// Reads row `index` of a list into a buffer of POINT_ROW_UNITS units and
// gives its length. Gives -1 (and an empty row) when there is no such row
// or it does not fit; the list request LB_GETTEXT itself has no size limit.
int readPointRow(HWND list, int index, WCHAR* row);

#endif
