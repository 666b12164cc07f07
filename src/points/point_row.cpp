// point_row.cpp - splitting point rows from the right, and reading a row
// out of the point list without overrunning the row buffer.
#include "points/point_row.h"

#include <string.h>

#define POINT_NUMBER_DIGITS 10  // a 32-bit number has at most 10 digits

// A decimal number as the reader writes it: an optional '-' and 1 to 10
// digits, nothing else.
static int isPointNumber(const WCHAR* text, int length) {
  int i = 0;
  if (length > 0 && text[0] == '-') i = 1;
  int digits = length - i;
  if (digits < 1 || digits > POINT_NUMBER_DIGITS) return 0;
  for (; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return 1;
}

// Copies `length` units into a field of `units` units, cutting what does
// not fit.
static void copyField(WCHAR* field, int units, const WCHAR* text, int length) {
  if (length > units - 1) length = units - 1;
  for (int i = 0; i < length; ++i) field[i] = text[i];
  field[length] = 0;
}

int splitPointRow(const WCHAR* row, PointFields* out) {
  memset(out, 0, sizeof(*out));
  if (!row) return 0;
  int length = (int)wcslen(row);
  int lastComma = -1;
  int lonComma = -1;
  for (int i = length - 1; i >= 0; --i) {
    if (row[i] != ',') continue;
    if (lastComma < 0) {
      lastComma = i;
    } else {
      lonComma = i;
      break;
    }
  }
  if (lonComma < 0) {
    // Fewer than three fields: whatever stands before a comma is the name,
    // the rest the longitude text; the latitude is missing.
    int nameLength = lastComma < 0 ? length : lastComma;
    copyField(out->name, POINT_ROW_UNITS, row, nameLength);
    if (lastComma >= 0)
      copyField(out->lonText, POINT_NUMBER_UNITS, row + lastComma + 1, length - lastComma - 1);
    return 0;
  }
  const WCHAR* lon = row + lonComma + 1;
  const WCHAR* lat = row + lastComma + 1;
  int lonLength = lastComma - lonComma - 1;
  int latLength = length - lastComma - 1;
  copyField(out->name, POINT_ROW_UNITS, row, lonComma);
  copyField(out->lonText, POINT_NUMBER_UNITS, lon, lonLength);
  copyField(out->latText, POINT_NUMBER_UNITS, lat, latLength);
  if (!isPointNumber(lon, lonLength) || !isPointNumber(lat, latLength)) return 0;
  out->lon = _wtol(out->lonText);
  out->lat = _wtol(out->latText);
  return 1;
}

int readPointRow(HWND list, int index, WCHAR* row) {
  row[0] = 0;
  if (index < 0) return 0;
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 0 || length >= POINT_ROW_UNITS) return 0;
  LRESULT copied = SendMessageW(list, LB_GETTEXT, (WPARAM)index, (LPARAM)row);
  if (copied < 0 || copied >= POINT_ROW_UNITS) {
    row[0] = 0;
    return 0;
  }
  row[copied] = 0;
  return 1;
}
