// point_scan_model.cpp - the plain scan of point_scan_model.h.
#include "point_scan_model.h"

#include <cstring>

#include "wtext.h"

namespace pointstest {

namespace {

// Steps one state over the file's bytes: 0 waits for 0x04, 1 to 20 check the header, 21 takes the
// length byte and the name, and 22 slides an eight-byte window until a pair is in range and the
// nine bytes behind it confirm it. Name and window outlive a pair that is not confirmed, so a
// later pair can take the earlier name.
constexpr size_t NAME_KEPT = 63;

bool headerByteFits(int state, uint8_t b) {
  switch (state) {
    case 1: return b <= 0x01;
    case 2: return b <= 0x10;
    case 3: return b <= 0x08;
    case 17: return true;
    case 19: return b == 0x00 || b == 0x10;
    default: return b == 0x00;  // 4 to 16, 18, 20
  }
}

int32_t littleEndian(const uint8_t* p) {
  // Put together unsigned, since shifting a high top byte into the sign of an int is not portable.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

std::string keptName(const std::string& raw) {
  std::string name = raw.substr(0, NAME_KEPT);
  if (raw.size() > NAME_KEPT) {
    size_t i = 0;
    while (i < name.size() && name[i] != 0) {
      if (wtext::isCp932LeadByte(static_cast<uint8_t>(name[i]))) {
        // The cut at 63 left a lead byte without its second byte; stopping here drops it.
        if (i + 1 >= name.size()) break;
        i += 2;
      } else {
        i += 1;
      }
    }
    name.resize(i);
  }
  size_t zero = name.find('\0');
  if (zero != std::string::npos) name.resize(zero);
  return name;
}

}  // namespace

std::vector<ModelPoint> modelPoints(const std::string& file) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const size_t size = file.size();
  std::vector<ModelPoint> points;
  uint8_t window[8] = {};
  std::string name;
  int state = 0;
  size_t at = 0;
  while (at < size) {
    uint8_t b = bytes[at++];
    if (state == 0) {
      state = b == 0x04 ? 1 : 0;
    } else if (state == 21) {
      if (size - at < b) break;
      name = keptName(file.substr(at, b));
      at += b;
      state = 22;
    } else if (state == 22) {
      std::memmove(window, window + 1, 7);
      window[7] = b;
      int32_t lon = littleEndian(window), lat = littleEndian(window + 4);
      if (lon <= 440000000 || lon >= 540000000 || lat <= 72000000 || lat >= 165000000) continue;
      // With fewer than nine bytes left no later pair can be confirmed either.
      if (size - at < 9) break;
      const uint8_t* t = bytes + at;
      bool first = t[2] == t[3] && (t[2] == 0x00 || t[2] == 0xFF);
      bool second = t[6] == t[7] && (t[6] == 0x00 || t[6] == 0xFF);
      if (!first || !second || t[8] >= 24) continue;
      points.push_back({name, lon, lat});
      std::memset(window, 0, sizeof(window));
      state = b == 0x04 ? 1 : 0;
    } else if (!headerByteFits(state, b)) {
      // The byte that breaks a header may begin the next one: in 04 04 the second fails state 1
      // and restarts it.
      state = b == 0x04 ? 1 : 0;
    } else {
      state += 1;
    }
  }
  return points;
}

}  // namespace pointstest
