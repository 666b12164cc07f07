// point_row.cpp - splitting point rows from the right, and reading a row
// out of the point list without overrunning the row buffer.
#include "points/point_row.h"

#define POINT_NUMBER_DIGITS 10  // a 32-bit number has at most 10 digits
#define LONG_LIMIT 2147483648LL  // 2^31: a LONG holds -2^31 to 2^31 - 1

// A decimal number as the reader writes it: an optional '-' and 1 to 10
// digits, nothing else. Gives 1 and its value, clamped to the 32-bit range
// as _wtol clamps it, or 0 for any other text.
static int readPointNumber(const WCHAR* text, int length, LONG* value) {
  int negative = length > 0 && text[0] == '-';
  int digits = length - negative;
  if (digits < 1 || digits > POINT_NUMBER_DIGITS) return 0;
  long long magnitude = 0;  // ten digits stay below 2^34
  for (int i = negative; i < length; ++i) {
    unsigned digit = (unsigned)text[i] - '0';
    if (digit > 9) return 0;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) *value = magnitude > LONG_LIMIT ? (LONG)(-LONG_LIMIT) : (LONG)(-magnitude);
  else *value = magnitude > LONG_LIMIT - 1 ? (LONG)(LONG_LIMIT - 1) : (LONG)magnitude;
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
  out->name[0] = 0;
  out->lonText[0] = 0;
  out->latText[0] = 0;
  out->lon = 0;
  out->lat = 0;
  if (!row) return 0;
  // One pass finds the end and the last two commas.
  int length = 0;
  int lastComma = -1;
  int lonComma = -1;
  for (; row[length]; ++length) {
    if (row[length] != ',') continue;
    lonComma = lastComma;
    lastComma = length;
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
  LONG lonValue, latValue;
  if (!readPointNumber(lon, lonLength, &lonValue) || !readPointNumber(lat, latLength, &latValue)) return 0;
  out->lon = lonValue;
  out->lat = latValue;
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
