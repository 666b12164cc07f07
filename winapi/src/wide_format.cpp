// wide_format.cpp - the platform's wide formatter: wsprintfW and the
// formatting core that the device's fwprintf shares.
//
// Conversions: %s (WCHAR text; null prints "(null)"), %d %i %u %x %X (32-bit
// int, as the platform's int and long are), %c (one WCHAR), %%. Flags '-'
// (left-align) and '0' (pad numbers with zeros after the sign), a decimal
// width, and a precision (%s: at most that many units; numbers: at least
// that many digits). The length modifiers l and h are read and ignored, as
// every integer of the platform is 32 bits. A conversion character the
// platform does not know is copied as it stands, without its '%'.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "wtext.h"

namespace wtext {
namespace {

struct Conversion {
  bool left = false;
  bool zero = false;
  size_t width = 0;
  bool hasPrecision = false;
  size_t precision = 0;
};

void pad(std::u16string& out, size_t n, WCHAR c) { out.append(n, c); }

void putField(std::u16string& out, const Conversion& conv, std::u16string_view sign, std::u16string_view body,
              bool numeric) {
  size_t length = sign.size() + body.size();
  size_t fill = conv.width > length ? conv.width - length : 0;
  if (conv.left) {
    out.append(sign).append(body);
    pad(out, fill, u' ');
  } else if (conv.zero && numeric && !conv.hasPrecision) {
    out.append(sign);
    pad(out, fill, u'0');
    out.append(body);
  } else {
    pad(out, fill, u' ');
    out.append(sign).append(body);
  }
}

std::u16string digits(uint32_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<WCHAR>(set[value % base]));
    value /= base;
  } while (value);
  return text;
}

}  // namespace

std::u16string formatWide(const WCHAR* format, va_list args, size_t limit) {
  std::u16string out;
  const WCHAR* f = format;
  while (*f && (limit == 0 || out.size() < limit)) {
    if (*f != u'%') {
      out.push_back(*f++);
      continue;
    }
    ++f;
    Conversion conv;
    for (;; ++f) {
      if (*f == u'-')
        conv.left = true;
      else if (*f == u'0')
        conv.zero = true;
      else
        break;
    }
    for (; *f >= u'0' && *f <= u'9'; ++f) conv.width = conv.width * 10 + (*f - u'0');
    if (*f == u'.') {
      conv.hasPrecision = true;
      for (++f; *f >= u'0' && *f <= u'9'; ++f) conv.precision = conv.precision * 10 + (*f - u'0');
    }
    while (*f == u'l' || *f == u'h') ++f;
    if (!*f) break;  // a lone '%' at the end prints nothing
    WCHAR type = *f++;
    switch (type) {
      case u's': {
        const WCHAR* s = va_arg(args, const WCHAR*);
        std::u16string_view text = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
        if (conv.hasPrecision && text.size() > conv.precision) text = text.substr(0, conv.precision);
        putField(out, conv, {}, text, false);
        break;
      }
      case u'c': {
        WCHAR c = static_cast<WCHAR>(va_arg(args, int));
        putField(out, conv, {}, std::u16string_view(&c, 1), false);
        break;
      }
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X': {
        int32_t value = static_cast<int32_t>(va_arg(args, int));
        bool isSigned = type == u'd' || type == u'i';
        bool negative = isSigned && value < 0;
        uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        unsigned base = (type == u'x' || type == u'X') ? 16 : 10;
        std::u16string body = digits(magnitude, base, type == u'X');
        if (conv.hasPrecision && body.size() < conv.precision)
          body.insert(0, conv.precision - body.size(), u'0');
        else if (conv.hasPrecision && conv.precision == 0 && magnitude == 0)
          body.clear();
        putField(out, conv, negative ? u"-" : u"", body, true);
        break;
      }
      default:
        out.push_back(type);
        break;
    }
  }
  if (limit && out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace wtext

// The platform's wsprintfW writes at most 1024 units, terminator included,
// and gives the number of units written before the terminator.
namespace {
constexpr size_t WSPRINTF_MAX_UNITS = 1024;
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = wtext::formatWide(format, args, WSPRINTF_MAX_UNITS - 1);
  va_end(args);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}
