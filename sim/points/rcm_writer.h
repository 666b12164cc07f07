// rcm_writer.h - writes custom information files for scenarios and tests:
// point records laid out as the tool's reader expects them (a 21-byte
// header, the name's length byte, the Shift-JIS name, the coordinate pair,
// two 32-bit trailing fields and a last byte), with every field open to
// change so that edge cases can be built; and a large file of random bytes
// with records planted in it.
#ifndef VTALARM_SIM_RCM_WRITER_H
#define VTALARM_SIM_RCM_WRITER_H

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/scenario_model.h"

namespace sim {

inline constexpr size_t RCM_HEADER_BYTES = 21;

// A header the reader accepts: 0x04, then zeros (offset 17 may hold any
// value; 0x00 here).
std::array<uint8_t, RCM_HEADER_BYTES> defaultRcmHeader();

struct RcmRecord {
  std::string name;                           // UTF-8; written in code page 932
  std::optional<std::string> rawName;         // bytes written as they stand instead of name
  std::optional<int> lengthByte;              // the length byte; default: the name's byte count
  int32_t lon = 0;                            // arc-milliseconds
  int32_t lat = 0;
  std::array<uint8_t, RCM_HEADER_BYTES> header = defaultRcmHeader();
  std::string between;                        // bytes between the name and the pair
  // The trailing fields and last byte default to values no shorter window
  // over the pair can be confirmed with: a first field whose two low bytes
  // differ, a negative second field (its highest byte 0xFF is no last
  // byte below 24), so the pair is always found with its own coordinates.
  int32_t trailing1 = 5;
  int32_t trailing2 = -7;
  uint8_t lastByte = 3;
  bool endAfterPair = false;                  // leave out the trailing fields and last byte
  std::string after;                          // raw bytes behind the record
};

// Thrown for a record that cannot be written (a name code page 932 lacks a
// character for, or longer than 255 bytes without a lengthByte).
struct RcmWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// UTF-8 to code page 932 (through iconv "CP932"); throws RcmWriteError.
std::string cp932FromUtf8(const std::string& text);

std::string rcmRecordBytes(const RcmRecord& record);
std::string rcmFileBytes(const std::vector<RcmRecord>& records);

// A scenario's `points`: one default record per point; lon / lat are
// arc-milliseconds or read-out texts such as "139°44′28.86"; what the
// runner writes for a scenario's `points` file. Throws RcmWriteError.
std::string pointsFileBytes(const std::vector<PointSpec>& points);
// Arc-milliseconds from a number or a read-out text as the host shows it
// ("139°44′28.86"); throws RcmWriteError.
int32_t arcMsFromJson(const Json& value);

// `size` bytes from a fixed generator (xorshift over `seed`), then the
// records written over it at evenly spread offsets, in order. The random
// bytes hold no run of 13 zero bytes (every header needs one), which
// randomRcmFile checks and repairs, so every row comes from a planted
// record. offsets (when given) receives where each record starts.
std::string randomRcmFile(size_t size, uint64_t seed, const std::vector<RcmRecord>& planted,
                          std::vector<size_t>* offsets = nullptr);

}  // namespace sim

#endif
