// host_command_line.h - how the host reads its command line, for both
// stand-in hosts: the custom information file (the text between the first
// pair of double quotes, or the first word when it is not quoted), then
// options "/NAME=value" split by blanks, their names matched as
// hostcontract::isOptionName says. A value is a decimal number with an
// optional sign, the whole text, that fits 32 bits; an unknown or malformed
// option is passed over. Pure: a template over the wide string type of the
// build (std::u16string on the device, std::wstring with mingw-w64).
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_HOST_COMMAND_LINE_H
#define VTALARM_DEVICE_PROGRAMS_HOST_HOST_COMMAND_LINE_H

#include <stdint.h>

#include <optional>
#include <string>

#include "programs/host/host_contract.h"

namespace hostcontract {

template <typename Text>
struct CommandLine {
  Text file;
  std::optional<LONG> lon;
  std::optional<LONG> lat;
  std::optional<LONG> angle;
};

template <typename Text>
std::optional<LONG> optionNumber(const Text& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<LONG>(value);
}

template <typename Text>
CommandLine<Text> parseCommandLine(const Text& line) {
  CommandLine<Text> c;
  size_t i = line.find_first_not_of(' ');
  if (i == Text::npos) return c;
  if (line[i] == '"') {
    size_t close = line.find('"', i + 1);
    c.file = line.substr(i + 1, close == Text::npos ? Text::npos : close - i - 1);
    i = close == Text::npos ? line.size() : close + 1;
  } else if (line[i] != '/') {
    size_t end = line.find(' ', i);
    c.file = line.substr(i, end == Text::npos ? Text::npos : end - i);
    i = end == Text::npos ? line.size() : end;
  }
  while (i < line.size()) {
    size_t start = line.find_first_not_of(' ', i);
    if (start == Text::npos) break;
    size_t end = line.find(' ', start);
    Text word = line.substr(start, end == Text::npos ? Text::npos : end - start);
    i = end == Text::npos ? line.size() : end;
    size_t eq = word.find('=');
    if (word.empty() || word[0] != '/' || eq == Text::npos) continue;
    std::optional<LONG> value = optionNumber(word.substr(eq + 1));
    if (!value) continue;
    const WCHAR* name = word.c_str() + 1;
    size_t length = eq - 1;
    if (isOptionName(name, length, OPTION_LON)) c.lon = value;
    else if (isOptionName(name, length, OPTION_LAT)) c.lat = value;
    else if (isOptionName(name, length, OPTION_ANGLE)) c.angle = value;
  }
  return c;
}

}  // namespace hostcontract

#endif
