// fuzz_deflate_runs.cpp - the screenshots' zlib streams round trip: any
// bytes, deflated by deflateRuns, inflate with zlib (which checks the
// stream and its Adler-32) to the same bytes.
//
// Input: a first byte choosing the shape, then the data. Shape 0 takes the
// rest as it is; any other reads it as pairs (byte, count) and writes each
// byte count times the shape's low four bits and one (up to 256 KiB in
// all), so that long runs,
// runs at every length around deflate's 3 and 258, and screens of zeros
// with a few literals (what screenshots are) come up as often as noise.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gdi/deflate_runs.h"

namespace {
constexpr size_t MAX_BYTES = 256 << 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> data;
  uint8_t shape = input[0];
  if (shape == 0) {
    data.assign(input + 1, input + size);
  } else {
    for (size_t i = 1; i + 1 < size && data.size() < MAX_BYTES; i += 2)
      data.insert(data.end(), size_t{input[i + 1]} * (shape % 16 + 1), input[i]);
  }
  std::vector<uint8_t> stream;
  dev::deflateRuns(data.data(), data.size(), stream);
  std::vector<uint8_t> back(data.size() + 1);
  uLongf length = static_cast<uLongf>(back.size());
  int status = uncompress(back.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  if (status != Z_OK || length != data.size() || !std::equal(data.begin(), data.end(), back.begin())) {
    std::fprintf(stderr, "deflateRuns: zlib gives status %d and %lu bytes of %zu\n", status,
                 static_cast<unsigned long>(length), data.size());
    std::abort();
  }
  return 0;
}
