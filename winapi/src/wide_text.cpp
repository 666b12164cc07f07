// wide_text.cpp - the platform's wide C runtime for the 16-bit WCHAR:
// lengths, copies, comparisons, searches, the two-argument tokeniser and
// the number readers.
#include <windows.h>

#include <cstdint>
#include <limits>

#include "wtext.h"

size_t wcslen(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* source) {
  WCHAR* d = dest;
  while ((*d++ = *source++)) {
  }
  return dest;
}

// As in the C library: copies at most count units and pads with zeros up
// to count; a source of count units or more leaves dest unterminated.
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* source, size_t count) {
  size_t i = 0;
  for (; i < count && source[i]; ++i) dest[i] = source[i];
  for (; i < count; ++i) dest[i] = 0;
  return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* source) {
  wcscpy(dest + wcslen(dest), source);
  return dest;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    WCHAR x = wtext::foldCase(*a), y = wtext::foldCase(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

const WCHAR* wcschr(const WCHAR* text, WCHAR ch) {
  for (;; ++text) {
    if (*text == ch) return text;
    if (!*text) return nullptr;
  }
}

WCHAR* wcschr(WCHAR* text, WCHAR ch) {
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), ch));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR ch) {
  const WCHAR* found = nullptr;
  for (;; ++text) {
    if (*text == ch) found = text;
    if (!*text) return found;
  }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR ch) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), ch));
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* find) {
  if (!*find) return text;
  for (; *text; ++text) {
    size_t i = 0;
    while (find[i] && text[i] == find[i]) ++i;
    if (!find[i]) return text;
  }
  return nullptr;
}

WCHAR* wcsstr(WCHAR* text, const WCHAR* find) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(text), find));
}

namespace {

// The tokeniser's hidden position. The device runs one program's code at a
// time and no program waits in the middle of tokenising a text, so one
// position serves every program as the platform's per-thread one would.
WCHAR* tokenNext = nullptr;

bool isDelimiter(WCHAR c, const WCHAR* delimiters) {
  for (const WCHAR* d = delimiters; *d; ++d)
    if (*d == c) return true;
  return false;
}

bool isSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The platform's long is 32 bits: values beyond it are clamped to its
// limits, as its C library does on overflow.
constexpr int64_t LONG_MAX_32 = std::numeric_limits<int32_t>::max();
constexpr int64_t LONG_MIN_32 = std::numeric_limits<int32_t>::min();

// Leading white space, an optional sign, decimal digits; anything else
// ends the number, and text without digits is 0.
long readDecimal(const WCHAR* text) {
  if (!text) return 0;
  const WCHAR* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  int64_t value = 0;  // magnitude, held at most one step past the 32-bit range
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    if (value <= LONG_MAX_32 + 1) value = value * 10 + (*p - u'0');
  }
  if (negative) return static_cast<long>(value > -LONG_MIN_32 ? LONG_MIN_32 : -value);
  return static_cast<long>(value > LONG_MAX_32 ? LONG_MAX_32 : value);
}

}  // namespace

// The platform's two-argument tokeniser. A null text continues after the
// previous token; when no token remains the result is null and the position
// is forgotten, so a further null call also gives null.
WCHAR* wcstok(WCHAR* text, const WCHAR* delimiters) {
  WCHAR* p = text ? text : tokenNext;
  if (!p) return nullptr;
  while (*p && isDelimiter(*p, delimiters)) ++p;
  if (!*p) {
    tokenNext = nullptr;
    return nullptr;
  }
  WCHAR* token = p;
  while (*p && !isDelimiter(*p, delimiters)) ++p;
  if (*p) {
    *p = 0;
    tokenNext = p + 1;
  } else {
    tokenNext = p;
  }
  return token;
}

long _wtol(const WCHAR* text) { return readDecimal(text); }

int _wtoi(const WCHAR* text) { return static_cast<int>(readDecimal(text)); }
