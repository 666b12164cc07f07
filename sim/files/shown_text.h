// shown_text.h - text, paths and durations as the runner shows them in
// messages, reports and on a terminal. A path on this system is bytes, not
// necessarily UTF-8; a value from a file may hold control characters (escape
// sequences that would drive the terminal). Both are shown as valid UTF-8
// with every byte that is no printable character written as \xNN.
#ifndef VTALARM_SIM_SHOWN_TEXT_H
#define VTALARM_SIM_SHOWN_TEXT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

// The text with bytes that are not UTF-8, C0 and C1 control characters and
// DEL written as \xNN (for C1 characters: their two bytes); the rest as it
// stands.
std::string shownText(std::string_view text);
// A message of one or more lines: each line shown as shownText.
std::string shownLines(std::string_view text);
// A path's bytes, shown the same way.
std::string shownPath(const std::filesystem::path& path);

// "16 min 31 s", "10 h 00 min 05 s", "8 s": a duration for people to read.
std::string durationText(uint64_t ms);

}  // namespace sim

#endif
