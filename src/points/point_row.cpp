// point_row.cpp - splitting point rows from the right, and reading a row
// out of the point list without overrunning the row buffer.
#include "points/point_row.h"

#define POINT_NUMBER_DIGITS 10  // a 32-bit number has at most 10 digits
#define LONG_LIMIT 2147483648LL  // 2^31: a LONG holds -2^31 to 2^31 - 1

// The digits that end at `last` (the units before it), right to left, where
// ten digits and the unit before them lie inside the row: gives how many
// stand there (11 for more than ten) and their value. Written out digit by
// digit, each weighed by its place: the proximity pass reads two numbers of
// every row each second through this.
static int tenDigitsBefore(const WCHAR* last, long long* magnitude) {
  unsigned digit;
  long long m;
  if ((digit = (unsigned)last[0] - '0') > 9) return 0;
  m = digit;
  if ((digit = (unsigned)last[-1] - '0') > 9) {
    *magnitude = m;
    return 1;
  }
  m += digit * 10LL;
  if ((digit = (unsigned)last[-2] - '0') > 9) {
    *magnitude = m;
    return 2;
  }
  m += digit * 100LL;
  if ((digit = (unsigned)last[-3] - '0') > 9) {
    *magnitude = m;
    return 3;
  }
  m += digit * 1000LL;
  if ((digit = (unsigned)last[-4] - '0') > 9) {
    *magnitude = m;
    return 4;
  }
  m += digit * 10000LL;
  if ((digit = (unsigned)last[-5] - '0') > 9) {
    *magnitude = m;
    return 5;
  }
  m += digit * 100000LL;
  if ((digit = (unsigned)last[-6] - '0') > 9) {
    *magnitude = m;
    return 6;
  }
  m += digit * 1000000LL;
  if ((digit = (unsigned)last[-7] - '0') > 9) {
    *magnitude = m;
    return 7;
  }
  m += digit * 10000000LL;
  if ((digit = (unsigned)last[-8] - '0') > 9) {
    *magnitude = m;
    return 8;
  }
  m += digit * 100000000LL;
  if ((digit = (unsigned)last[-9] - '0') > 9) {
    *magnitude = m;
    return 9;
  }
  m += digit * 1000000000LL;
  *magnitude = m;
  return (unsigned)last[-10] - '0' > 9 ? POINT_NUMBER_DIGITS : POINT_NUMBER_DIGITS + 1;
}

// The number that ends at `end` (the units before it), as the reader
// writes it: an optional '-' and 1 to 10 digits, with a comma in front.
// Gives the comma's index and the value, clamped to the 32-bit range as
// _wtol clamps it, or -1 when no such number ends there.
static int readNumberBefore(const WCHAR* row, int end, LONG* value) {
  long long magnitude = 0;  // ten digits stay below 2^34
  int at;                   // the unit before the digits
  if (end > POINT_NUMBER_DIGITS) {
    int digits = tenDigitsBefore(row + end - 1, &magnitude);
    if (digits == 0 || digits > POINT_NUMBER_DIGITS) return -1;
    at = end - 1 - digits;
  } else {
    // Near the row's start: unit by unit, stopping at it.
    static const long long PLACE[POINT_NUMBER_DIGITS] = {
        1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL};
    const long long* place = PLACE;
    for (at = end - 1; at >= 0; --at, ++place) {
      unsigned digit = (unsigned)row[at] - '0';
      if (digit > 9) break;
      magnitude += digit * *place;
    }
    if (at == end - 1 || at < 0) return -1;
  }
  int negative = row[at] == '-';
  if (negative) --at;
  if (at < 0 || row[at] != ',') return -1;
  if (negative) *value = magnitude > LONG_LIMIT ? (LONG)(-LONG_LIMIT) : (LONG)(-magnitude);
  else *value = magnitude > LONG_LIMIT - 1 ? (LONG)(LONG_LIMIT - 1) : (LONG)magnitude;
  return at;
}

int findPointRowParts(const WCHAR* row, int length, PointRowParts* parts) {
  int latComma = readNumberBefore(row, length, &parts->lat);
  if (latComma < 0) return 0;
  int lonComma = readNumberBefore(row, latComma, &parts->lon);
  if (lonComma < 0) return 0;
  parts->nameLength = lonComma;
  parts->lonLength = latComma - lonComma - 1;
  parts->latLength = length - latComma - 1;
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
  int length = 0;
  while (row[length]) ++length;
  PointRowParts parts;
  if (findPointRowParts(row, length, &parts)) {
    const WCHAR* lon = row + parts.nameLength + 1;
    copyField(out->name, POINT_ROW_UNITS, row, parts.nameLength);
    copyField(out->lonText, POINT_NUMBER_UNITS, lon, parts.lonLength);
    copyField(out->latText, POINT_NUMBER_UNITS, lon + parts.lonLength + 1, parts.latLength);
    out->lon = parts.lon;
    out->lat = parts.lat;
    return 1;
  }
  // Not a complete row: the fields hold what the last two commas mark off.
  int lastComma = -1;
  int lonComma = -1;
  for (int i = 0; i < length; ++i) {
    if (row[i] != ',') continue;
    lonComma = lastComma;
    lastComma = i;
  }
  if (lonComma < 0) {
    // Whatever stands before a comma is the name, the rest the longitude
    // text; the latitude is missing.
    int nameLength = lastComma < 0 ? length : lastComma;
    copyField(out->name, POINT_ROW_UNITS, row, nameLength);
    if (lastComma >= 0)
      copyField(out->lonText, POINT_NUMBER_UNITS, row + lastComma + 1, length - lastComma - 1);
    return 0;
  }
  copyField(out->name, POINT_ROW_UNITS, row, lonComma);
  copyField(out->lonText, POINT_NUMBER_UNITS, row + lonComma + 1, lastComma - lonComma - 1);
  copyField(out->latText, POINT_NUMBER_UNITS, row + lastComma + 1, length - lastComma - 1);
  return 0;
}

int readPointRow(HWND list, int index, WCHAR* row) {
  row[0] = 0;
  if (index < 0) return -1;
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 0 || length >= POINT_ROW_UNITS) return -1;
  LRESULT copied = SendMessageW(list, LB_GETTEXT, (WPARAM)index, (LPARAM)row);
  if (copied < 0 || copied >= POINT_ROW_UNITS) {
    row[0] = 0;
    return -1;
  }
  row[copied] = 0;
  return (int)copied;
}
