// rcm_writer.cpp - the bytes of custom information files: records, files of
// records, the scenario's `points` files and random files with planted
// records.
#include "points/rcm_writer.h"

#include <iconv.h>

#include <cerrno>
#include <cmath>

#include "programs/host/host.h"

namespace sim {

namespace {

constexpr uint8_t RECORD_MARK = 0x04;
constexpr size_t MAX_NAME_BYTES = 255;
constexpr size_t HEADER_ZERO_RUN = 13;      // bytes 4 to 16 of every header
constexpr size_t HEADER_LEAD_BYTES = 21;    // a header overlapping a record starts this close before it

void putLe32(std::string& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t xorshift(uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

}  // namespace

std::array<uint8_t, RCM_HEADER_BYTES> defaultRcmHeader() {
  std::array<uint8_t, RCM_HEADER_BYTES> h{};
  h[0] = RECORD_MARK;
  return h;
}

std::string cp932FromUtf8(const std::string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw RcmWriteError("iconv lacks the CP932 code page");
  std::string out(text.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
  int error = errno;
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    throw RcmWriteError(error == EILSEQ ? "the name \"" + text + "\" has a character code page 932 lacks"
                                        : "the name \"" + text + "\" is not valid UTF-8");
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::string rcmRecordBytes(const RcmRecord& r) {
  std::string name = r.rawName ? *r.rawName : cp932FromUtf8(r.name);
  if (!r.lengthByte && name.size() > MAX_NAME_BYTES)
    throw RcmWriteError("the name \"" + r.name + "\" is longer than 255 bytes in code page 932");
  std::string out(r.header.begin(), r.header.end());
  out.push_back(static_cast<char>(r.lengthByte ? *r.lengthByte & 0xFF : static_cast<int>(name.size())));
  out += name;
  out += r.between;
  putLe32(out, r.lon);
  putLe32(out, r.lat);
  if (!r.endAfterPair) {
    putLe32(out, r.trailing1);
    putLe32(out, r.trailing2);
    out.push_back(static_cast<char>(r.lastByte));
  }
  out += r.after;
  return out;
}

std::string rcmFileBytes(const std::vector<RcmRecord>& records) {
  std::string out;
  for (const RcmRecord& r : records) out += rcmRecordBytes(r);
  return out;
}

int32_t arcMsFromJson(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() ? value.get<uint64_t>() > INT32_MAX
                                   : value.get<int64_t>() > INT32_MAX || value.get<int64_t>() < INT32_MIN)
      throw RcmWriteError("the coordinate " + value.dump() + " does not fit 32 bits");
    return static_cast<int32_t>(value.get<int64_t>());
  }
  if (value.is_number()) {
    double v = value.get<double>();
    if (!std::isfinite(v) || v != std::trunc(v) || v > INT32_MAX || v < INT32_MIN)
      throw RcmWriteError("the coordinate " + value.dump() + " is no whole number of arc-milliseconds");
    return static_cast<int32_t>(v);
  }
  if (value.is_string()) {
    std::optional<LONG> v = host::readoutValue(value.get<std::string>());
    if (!v) throw RcmWriteError("the coordinate " + value.dump() + " is no read-out text");
    return *v;
  }
  throw RcmWriteError("the coordinate " + value.dump() + " is neither a number nor a read-out text");
}

std::string pointsFileBytes(const std::vector<PointSpec>& points) {
  std::vector<RcmRecord> records;
  for (const PointSpec& p : points) {
    RcmRecord r;
    r.name = p.name;
    r.lon = arcMsFromJson(p.lon);
    r.lat = arcMsFromJson(p.lat);
    records.push_back(r);
  }
  return rcmFileBytes(records);
}

std::string randomRcmFile(size_t size, uint64_t seed, const std::vector<RcmRecord>& planted,
                          std::vector<size_t>* offsets) {
  std::string out(size, '\0');
  uint64_t state = seed ? seed : 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < size; i += 8) {
    uint64_t v = xorshift(state);
    for (size_t k = 0; k < 8 && i + k < size; ++k) out[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  // No header can lie in random bytes alone: break every run of 13 zeros.
  size_t run = 0;
  for (char& c : out) {
    run = c == 0 ? run + 1 : 0;
    if (run == HEADER_ZERO_RUN) {
      c = 1;
      run = 0;
    }
  }
  std::vector<std::string> bytes;
  size_t total = 0;
  for (const RcmRecord& r : planted) {
    bytes.push_back(rcmRecordBytes(r));
    total += bytes.back().size();
  }
  if (total > size) throw RcmWriteError("the planted records do not fit the file");
  if (offsets) offsets->clear();
  size_t gap = (size - total) / (planted.size() + 1);
  size_t at = gap;
  for (const std::string& b : bytes) {
    // Nor can one start in the random bytes and run on into the record's
    // own zeros: no record mark just before it.
    for (size_t k = at >= HEADER_LEAD_BYTES ? at - HEADER_LEAD_BYTES : 0; k < at; ++k)
      if (out[k] == static_cast<char>(RECORD_MARK)) out[k] = static_cast<char>(RECORD_MARK + 1);
    out.replace(at, b.size(), b);
    if (offsets) offsets->push_back(at);
    at += b.size() + gap;
  }
  return out;
}

}  // namespace sim
