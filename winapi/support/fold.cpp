// fold.cpp - the case fold of names and the comparison built on it.
#include "wtext.h"

namespace wtext {

WCHAR foldCase(WCHAR c) {
  if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 0x20);
  if (c < 0x00C0) return c;
  // Latin-1: À..Þ except the multiplication sign.
  if (c <= 0x00DE) return c == 0x00D7 ? c : static_cast<WCHAR>(c + 0x20);
  if (c < 0x0100) return c;
  // Latin Extended-A: upper/lower pairs, with the odd run 0139..0148 and
  // 0179..017E, and Ÿ (0178) which pairs with ÿ in Latin-1.
  if (c <= 0x0137) return (c & 1) || c == 0x0130 ? c : static_cast<WCHAR>(c + 1);
  if (c >= 0x0139 && c <= 0x0148) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
  if (c >= 0x014A && c <= 0x0177) return (c & 1) ? c : static_cast<WCHAR>(c + 1);
  if (c == 0x0178) return 0x00FF;
  if (c >= 0x0179 && c <= 0x017E) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
  // Full-width Latin capitals.
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 0x20);
  return c;
}

std::u16string foldCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = foldCase(c);
  return out;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

}  // namespace wtext
