// text_fields.h - what every reader of the user's text files shares: the
// blanks trimmed around a value, ASCII case, and degrees read strictly.
#ifndef VTALARM_SIM_FILES_TEXT_FIELDS_H
#define VTALARM_SIM_FILES_TEXT_FIELDS_H

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The blanks a value is trimmed of: space, tab, carriage return and line
// feed (ASCII only; a full-width space is a character of the value).
inline constexpr const char* BLANKS = " \t\r\n";

// The text without the blanks at its ends.
std::string trimmed(std::string_view text);
// Whether the text holds nothing but blanks (or nothing).
inline bool isBlank(std::string_view text) { return text.find_first_not_of(BLANKS) == std::string_view::npos; }
// The text with A-Z made a-z; every other byte as it is.
std::string lowerAscii(std::string text);

// Decimal degrees as files write them: an optional sign, digits with at
// most one decimal point (at least one digit: "35.6586", "-139", ".5",
// "5."), an optional exponent ("1.397454e2"); nothing else, not even a
// blank, and the value finite. The same in every locale.
std::optional<double> decimalDegrees(std::string_view text);

}  // namespace sim

#endif
