// text_fields.cpp - trimming, ASCII case and decimal degrees.
#include "files/text_fields.h"

#include <charconv>
#include <cmath>

namespace sim {

std::string trimmed(std::string_view text) {
  size_t a = text.find_first_not_of(BLANKS);
  if (a == std::string_view::npos) return "";
  size_t b = text.find_last_not_of(BLANKS);
  return std::string(text.substr(a, b - a + 1));
}

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a run of digits from i.
size_t digitsEnd(std::string_view t, size_t i) {
  while (i < t.size() && isDigit(t[i])) ++i;
  return i;
}

}  // namespace

std::optional<double> decimalDegrees(std::string_view text) {
  // The grammar is checked here; from_chars (which takes no '+' and would
  // take "inf", "nan" and hexadecimal) only converts what passed.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t number = i;
  size_t whole = digitsEnd(text, i);
  size_t fraction = whole;
  if (fraction < text.size() && text[fraction] == '.') fraction = digitsEnd(text, fraction + 1);
  size_t digits = (whole - number) + (fraction > whole ? fraction - whole - 1 : 0);
  if (digits == 0) return std::nullopt;
  i = fraction;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    size_t end = digitsEnd(text, e);
    if (end == e) return std::nullopt;
    i = end;
  }
  if (i != text.size()) return std::nullopt;
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sim
