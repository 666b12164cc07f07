// base64.h - bytes as base64 text (the standard alphabet, '=' padded), for
// the report's inline screenshots and the served page's frames.
#ifndef VTALARM_SIM_FILES_BASE64_H
#define VTALARM_SIM_FILES_BASE64_H

#include <cstdint>
#include <string>

namespace sim {

// Packs each three bytes into 24 bits and writes them as four 6-bit letters, padding a short last
// group; empty input gives empty text.
inline std::string base64(const std::string& bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The cast to uint8_t comes first because char may be signed, and a byte such as 0xFF would
    // then spread ones over the higher bits.
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out += ALPHABET[v >> 18 & 63];
    out += ALPHABET[v >> 12 & 63];
    out += ALPHABET[v >> 6 & 63];
    out += ALPHABET[v & 63];
  }
  // One or two bytes are left: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    out += ALPHABET[v >> 18 & 63];
    out += ALPHABET[v >> 12 & 63];
    out += i + 1 < bytes.size() ? ALPHABET[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace sim

#endif
