// point_file.cpp - the file dialog for the custom information file and its
// reader: a scanner that takes the file byte by byte, in blocks read with
// fread, and looks for the shape of a point record (a 21-byte header, a
// length byte and a name, then the first coordinate pair inside the box
// around Japan that is followed by bytes of a fixed form) and adds one list
// row per point found, in file order. Outside every record, as most bytes
// of a file are, it goes to the next byte that may start a header with
// memchr over the block; the nine bytes that confirm a pair are looked at
// where they stand in the block, kept across a refill.
//
// Choices made here:
//   - Paths longer than rcmPath holds (127 units) are refused: the choice
//     then counts as a cancelled dialog, so rcmPath, the list, the label
//     and lastDistance all stay as they were.
//   - Names longer than the 63-byte name buffer are cut to the bytes that
//     fit, at a character boundary (a double-byte character whose second
//     byte would not fit is left out); the rest of the name is still read
//     past, so the scan stays in step with the file. 63 bytes never give
//     more than 63 units.
//   - A carriage return or line feed in a name becomes a blank: a row is one
//     line in the list, in the question box and for every reader.
//   - Commas and empty names are kept as they are; readers split rows from
//     the right (splitPointRow), so such rows keep their three fields.
#include "points/point_file.h"

#include <stdio.h>
#include <string.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "points/point_row.h"

#define FILE_NAME_UNITS 512
#define OPEN_DIALOG_FLAGS (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)
#define POINT_FILE_FILTER TEXT("カスタム情報(*.rcm)\0*.rcm\0")
#define POINT_FILE_EXTENSION TEXT("rcm")

#define RECORD_MARK 0x04           // first byte of a record header
#define SCAN_NAME_LENGTH 21        // the state that reads the length byte
#define SCAN_COORDINATES 22        // the state of the coordinate search
#define SCAN_ENDED (-1)            // the scan has come to its end
#define NAME_BYTES 64              // a name of up to 63 bytes and a terminator
#define WINDOW_BYTES 8
#define LOOK_AHEAD_BYTES 9

#define LON_LOW 440000000          // bounds of the box, both excluded
#define LON_HIGH 540000000
#define LAT_LOW 72000000
#define LAT_HIGH 165000000
#define LAST_BYTE_LIMIT 24
#define SCAN_BLOCK_BYTES 65536     // what one fread of the file asks for

// The file in blocks: bytes[at..end) are read and not yet taken. Room for
// the few bytes kept ahead of a refill besides a whole block.
typedef struct {
  FILE* file;
  size_t at;
  size_t end;
  BYTE bytes[SCAN_BLOCK_BYTES + LOOK_AHEAD_BYTES];
} ScanSource;

static ScanSource g_source;  // one scan at a time; too big for the stack

// What the scan keeps between bytes besides its state (which lives apart,
// in a variable of the loop, since it changes with nearly every byte).
struct PointScan {
  BYTE window[WINDOW_BYTES];       // oldest first, 0 for bytes not read yet
  char name[NAME_BYTES];
  WCHAR wideName[POINT_NAME_UNITS];
};

void openPointFile(void) {
  WCHAR file[FILE_NAME_UNITS];
  OPENFILENAMEW ofn;
  memset(&ofn, 0, sizeof(ofn));
  file[0] = 0;
  ofn.lStructSize = sizeof(OPENFILENAMEW);  // 76 on the device
  ofn.hwndOwner = AppState.mainWindow;
  ofn.lpstrFilter = POINT_FILE_FILTER;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = FILE_NAME_UNITS;
  ofn.lpstrTitle = APP_CAPTION;
  ofn.Flags = OPEN_DIALOG_FLAGS;
  ofn.lpstrDefExt = POINT_FILE_EXTENSION;
  if (!GetOpenFileNameW(&ofn)) return;
  file[FILE_NAME_UNITS - 1] = 0;
  if (wcslen(file) >= PATH_FIELD_UNITS) return;  // does not fit rcmPath: as if cancelled
  wsprintfW(AppState.rcmPath, TEXT("%s"), file);
  loadPointFile();
}

// Header bytes 1 to 20: whether byte b lets the scan go on from `state`.
static int headerByteFits(int state, int b) {
  switch (state) {
    case 1: return b == 0x00 || b == 0x01;
    case 2: return b <= 0x10;
    case 3: return b <= 0x08;
    case 17: return 1;
    case 18: return b == 0x00;
    case 19: return b == 0x00 || b == 0x10;
    case 20: return b == 0x00;
    default: return b == 0x00;  // 4 to 16
  }
}

static LONG windowNumber(const BYTE* bytes) {
  DWORD value = (DWORD)bytes[0] | (DWORD)bytes[1] << 8 | (DWORD)bytes[2] << 16 | (DWORD)bytes[3] << 24;
  return (LONG)value;
}

// Keeps the first `kept` name bytes, moved back to the start of a character
// when the cut fell between the two bytes of one. Stops at a zero byte.
static int nameBoundary(const char* name, int kept) {
  int i = 0;
  while (i < kept && name[i] != 0) {
    if (IsDBCSLeadByte((BYTE)name[i])) {
      if (i + 1 >= kept) break;
      i += 2;
    } else {
      i += 1;
    }
  }
  return i;
}

// Reads the next block after the bytes not yet taken. Gives 0 when the
// file has no more (its end, or a failed read).
static int refill(ScanSource* src) {
  size_t left = src->end - src->at;
  memmove(src->bytes, src->bytes + src->at, left);
  src->at = 0;
  src->end = left;
  size_t n = fread(src->bytes + left, 1, SCAN_BLOCK_BYTES, src->file);
  src->end += n;
  return n > 0;
}

static int nextByte(ScanSource* src) {
  if (src->at == src->end && !refill(src)) return EOF;
  return src->bytes[src->at++];
}

// Takes the bytes up to and with the next RECORD_MARK; gives EOF when the
// file ends first.
static int skipToMark(ScanSource* src) {
  for (;;) {
    const BYTE* mark = (const BYTE*)memchr(src->bytes + src->at, RECORD_MARK, src->end - src->at);
    if (mark) {
      src->at = (size_t)(mark - src->bytes) + 1;
      return RECORD_MARK;
    }
    src->at = src->end;
    if (!refill(src)) return EOF;
  }
}

// State 21: reads the name of `length` bytes. Gives 0 at the end of file.
static int readPointName(ScanSource* src, PointScan* scan, int length) {
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    int c = nextByte(src);
    if (c == EOF) return 0;
    if (kept < NAME_BYTES - 1) scan->name[kept++] = (char)c;
  }
  if (length > NAME_BYTES - 1) kept = nameBoundary(scan->name, kept);
  scan->name[kept] = 0;
  scan->wideName[0] = 0;
  int needed = MultiByteToWideChar(CP_ACP, 0, scan->name, -1, NULL, 0);
  if (needed > 0 && needed <= POINT_NAME_UNITS) {
    int done = MultiByteToWideChar(CP_ACP, 0, scan->name, -1, scan->wideName, POINT_NAME_UNITS);
    if (done <= 0) scan->wideName[0] = 0;
  }
  scan->wideName[POINT_NAME_UNITS - 1] = 0;
  for (int i = 0; scan->wideName[i] != 0; ++i)
    if (scan->wideName[i] == '\n' || scan->wideName[i] == '\r') scan->wideName[i] = ' ';
  return 1;
}

// The nine bytes behind a candidate pair, looked at and left to be taken.
// Gives 1 when they confirm it, 0 when they do not, -1 when fewer than
// nine bytes are left (the scan then ends).
static int confirmPair(ScanSource* src) {
  while (src->end - src->at < LOOK_AHEAD_BYTES)
    if (!refill(src)) return -1;
  const BYTE* t = src->bytes + src->at;
  int first = t[2] == t[3] && (t[2] == 0x00 || t[2] == 0xFF);
  int second = t[6] == t[7] && (t[6] == 0x00 || t[6] == 0xFF);
  return first && second && t[8] < LAST_BYTE_LIMIT;
}

static void addPointRow(const PointScan* scan, LONG lon, LONG lat) {
  WCHAR row[POINT_ROW_UNITS];
  wsprintfW(row, POINT_ROW_FORMAT, scan->wideName, lon, lat);
  SendMessageW(AppState.pointList, LB_ADDSTRING, 0, (LPARAM)row);
}

// State 22 with byte b: gives the next state, SCAN_ENDED when the scan
// must end.
static int searchCoordinates(ScanSource* src, PointScan* scan, int b) {
  memmove(scan->window, scan->window + 1, WINDOW_BYTES - 1);
  scan->window[WINDOW_BYTES - 1] = (BYTE)b;
  LONG lon = windowNumber(scan->window);
  LONG lat = windowNumber(scan->window + 4);
  if (lon <= LON_LOW || lon >= LON_HIGH || lat <= LAT_LOW || lat >= LAT_HIGH) return SCAN_COORDINATES;
  int confirmed = confirmPair(src);
  if (confirmed < 0) return SCAN_ENDED;
  if (!confirmed) return SCAN_COORDINATES;
  addPointRow(scan, lon, lat);
  memset(scan->window, 0, WINDOW_BYTES);
  return b == RECORD_MARK ? 1 : 0;
}

static void scanPointFile(ScanSource* src) {
  PointScan scan;
  memset(&scan, 0, sizeof(scan));
  int state = 0;
  for (;;) {
    int b = nextByte(src);
    if (b == EOF) return;
    if (state == 0) {
      // Outside every record: on to the next byte that may start a header,
      // and on past one that the next byte shows to start none (that byte
      // is looked at again as a first byte).
      for (;;) {
        if (b != RECORD_MARK && skipToMark(src) == EOF) return;
        b = nextByte(src);
        if (b == EOF) return;
        if (headerByteFits(1, b)) break;
      }
      state = 2;
    } else if (state == SCAN_COORDINATES) {
      state = searchCoordinates(src, &scan, b);
      if (state == SCAN_ENDED) return;
    } else if (state == SCAN_NAME_LENGTH) {
      if (!readPointName(src, &scan, b)) return;
      state = SCAN_COORDINATES;
    } else if (!headerByteFits(state, b)) {
      // A byte that breaks a header is looked at again as a first byte.
      state = b == RECORD_MARK ? 1 : 0;
    } else {
      state += 1;
    }
  }
}

void loadPointFile(void) {
  for (int i = 0; i < LAST_DISTANCE_COUNT; ++i) AppState.lastDistance[i] = 0;
  FILE* file = _wfopen(AppState.rcmPath, TEXT("rb"));
  if (!file) return;
  SendMessageW(AppState.pointList, LB_RESETCONTENT, 0, 0);
  g_source.file = file;
  g_source.at = 0;
  g_source.end = 0;
  scanPointFile(&g_source);
  g_source.file = NULL;
  fclose(file);
  SetWindowTextW(AppState.fileLabel, AppState.rcmPath);
}
