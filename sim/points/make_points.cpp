// make_points.cpp - point records from named places, every misfit named.
#include "points/make_points.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace sim {

namespace {

// The UTF-8 characters of a text (a broken byte stands alone).
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The length comes from the first byte alone and the rest is not checked; this only serves to
    // pick out a character for a message.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > text.size()) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string degreesText(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.6f", v);
  return t;
}

}  // namespace

// Code page 932 bytes back to UTF-8 (as the tool's reader would show them);
// empty when they do not convert.
std::optional<std::string> utf8FromCp932(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room for the largest result, so that one iconv call is enough: a single byte, such as a
  // half-width katakana, can become three in UTF-8.
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
  // Closed before the result is tested, so the failing path does not leak the descriptor.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::nullopt;
  // outLeft is what stayed unused: a two-byte character gets 16 bytes of room, leaves 13 when it
  // becomes three bytes, and the text is cut to 3.
  out.resize(out.size() - outLeft);
  return out;
}

std::string cp932Problem(const std::string& name) {
  try {
    cp932FromUtf8(name);
    return "";
  } catch (const RcmWriteError&) {
    // The whole name has failed, so it is tried again one character at a time to name the first
    // that does not convert.
    for (const std::string& ch : characters(name)) {
      try {
        cp932FromUtf8(ch);
      } catch (const RcmWriteError&) {
        return "the name \"" + name + "\" has the character \"" + ch + "\", which code page 932 cannot hold";
      }
    }
    return "the name \"" + name + "\" is not valid UTF-8";
  }
}

std::string nameProblem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  // The bytes are taken as unsigned so that those of multi-byte characters, 0x80 and up, are not
  // negative and mistaken for controls.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F)
      return "the name \"" + name + "\" holds a control character or line end, which the tool's list cannot show";
  // This must come before the conversion below, which throws for a name that code page 932 cannot
  // hold.
  std::string problem = cp932Problem(name);
  if (!problem.empty()) return problem;
  std::string bytes = cp932FromUtf8(name);
  // A conversion can succeed and still map a character to a different one on the way back, so the
  // name is compared after the round trip.
  std::optional<std::string> back = utf8FromCp932(bytes);
  if (!back || *back != name)
    return "the name \"" + name + "\" would read back as \"" + back.value_or("?") + "\" in code page 932";
  // The limit counts converted bytes: 31 two-byte characters make 62 and fit, 32 make 64 and do
  // not.
  if (bytes.size() > MAX_POINT_NAME_BYTES)
    return "the name \"" + name + "\" is " + std::to_string(bytes.size()) + " bytes in code page 932; the tool keeps only " +
           std::to_string(MAX_POINT_NAME_BYTES);
  return "";
}

MadePoints makePointRecords(const std::vector<Waypoint>& places, PointDatum datum, const std::string& name) {
  MadePoints out;
  for (size_t i = 0; i < places.size(); ++i) {
    const Waypoint& w = places[i];
    std::string where = placeWhere(name, w) + ": ";
    std::string problem = nameProblem(w.name);
    if (!problem.empty()) {
      out.problems.push_back(where + problem);
      continue;
    }
    std::optional<int32_t> lon = arcMsFromDegrees(w.lon), lat = arcMsFromDegrees(w.lat);
    ArcMsPosition p{lon.value_or(0), lat.value_or(0)};
    if (datum == PointDatum::World) p = tokyoFromWorld(p);
    if (p.lon <= RECORD_MIN_LON || p.lon >= RECORD_MAX_LON || p.lat <= RECORD_MIN_LAT || p.lat >= RECORD_MAX_LAT) {
      out.problems.push_back(where + "\"" + w.name + "\" at " + degreesText(w.lat) + "," + degreesText(w.lon) +
                             " lies outside the area a custom information file can hold "
                             "(122.22° to 150° east, 20° to 45.83° north, Tokyo datum)");
      continue;
    }
    RcmRecord r;
    r.name = w.name;
    r.lon = p.lon;
    r.lat = p.lat;
    out.records.push_back(r);
    out.placeOf.push_back(i);
  }
  return out;
}

}  // namespace sim
