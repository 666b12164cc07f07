// deflate_runs_test.cpp - the screenshots' zlib streams: zlib inflates
// them back to the data (checking their Adler-32), whatever the mix of
// runs and literals, and their Huffman codes stay within deflate's limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gdi/deflate_runs.h"

namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t size, int& status) {
  std::vector<uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  status = uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  out.resize(length);
  return out;
}

std::vector<uint8_t> repeated(size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

TEST(DeflateRunsTest, ZlibInflatesTheData) {
  std::mt19937 random(7);
  auto noise = [&](size_t n, uint32_t oneIn) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = random() % oneIn == 0 ? static_cast<uint8_t>(random()) : 0;
    return v;
  };
  // Megabytes of the byte that makes the checksum's sums grow fastest,
  // past the span after which they are reduced.
  std::vector<uint8_t> longAndHigh(5 << 20, 0xFF);
  for (size_t i = 0; i < longAndHigh.size(); i += 1000) longAndHigh[i] = static_cast<uint8_t>(random());
  std::vector<uint8_t> everyByte(512);
  std::iota(everyByte.begin(), everyByte.end(), 0);
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"a run too short to copy", {5, 5, 5}},
      {"the shortest run", repeated(4, 0)},
      {"the longest run and its literal", repeated(259, 0)},
      {"one past the longest run", repeated(260, 9)},
      {"two past", repeated(261, 9)},
      {"long run of a non-zero byte", repeated(100000, 0xFF)},
      {"megabytes of high bytes", longAndHigh},
      {"one run of megabytes", repeated(5 << 20, 0xFF)},
      {"every byte value, twice", everyByte},
      {"incompressible", noise(70000, 1)},
      {"sparse", noise(200000, 50)},
      {"half runs", noise(30000, 2)},
  };
  // A screen's filtered rows: a filter byte, then mostly zeros.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 320; ++y) {
    rows.push_back(2);
    for (int x = 0; x < 240; ++x) rows.push_back(y % 40 == 0 || (y > 200 && x > 100 && x < 140) ? (x & 7) : 0);
  }
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"screen rows", rows});
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = {0xAA};  // appended to what is there
    dev::deflateRuns(c.data.data(), c.data.size(), stream);
    ASSERT_GT(stream.size(), 1u);
    EXPECT_EQ(stream[0], 0xAA);
    stream.erase(stream.begin());
    int status = 0;
    std::vector<uint8_t> back = inflated(stream, c.data.size(), status);
    EXPECT_EQ(status, Z_OK);
    EXPECT_EQ(back, c.data);
  }
  // Runs are what make it small: the screen rows take a few bytes a row.
  std::vector<uint8_t> stream;
  dev::deflateRuns(rows.data(), rows.size(), stream);
  EXPECT_LT(stream.size(), rows.size() / 20);
}

// Kraft's sum of a code in units of 2^-maxBits: exactly 2^maxBits for a
// complete code.
uint64_t kraftSum(const std::vector<uint8_t>& lengths, int maxBits) {
  uint64_t sum = 0;
  for (uint8_t l : lengths)
    if (l) sum += uint64_t{1} << (maxBits - l);
  return sum;
}

TEST(DeflateRunsTest, CodeLengthsAreOptimalLimitedAndComplete) {
  struct Case {
    std::string name;
    std::vector<uint32_t> frequencies;
    int maxBits;
    std::vector<uint8_t> lengths;
  } cases[] = {
      {"skewed", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
      {"even", {5, 5, 5, 5}, 15, {2, 2, 2, 2}},
      {"unused symbols get none", {0, 3, 0, 1, 1}, 15, {0, 1, 0, 2, 2}},
      {"one symbol used: a spare beside it", {0, 0, 9}, 15, {1, 0, 1}},
      {"none used: two spares", {0, 0, 0}, 15, {1, 1, 0}},
      {"the limit bends the code", {1, 1, 2, 4, 8}, 3, {3, 3, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> lengths(c.frequencies.size(), 99);
    dev::limitedCodeLengths(c.frequencies.data(), c.frequencies.size(), c.maxBits, lengths.data());
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(kraftSum(lengths, c.maxBits), uint64_t{1} << c.maxBits);
  }
  // Fibonacci frequencies make an unlimited Huffman code 29 bits deep.
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  for (int maxBits : {7, 15}) {
    std::vector<uint8_t> lengths(fibonacci.size());
    dev::limitedCodeLengths(fibonacci.data(), fibonacci.size(), maxBits, lengths.data());
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), maxBits);
    EXPECT_EQ(kraftSum(lengths, maxBits), uint64_t{1} << maxBits);
    for (size_t s = 1; s < lengths.size(); ++s) EXPECT_LE(lengths[s], lengths[s - 1]) << "a commoner symbol, a shorter code";
  }
}

// Literals with those frequencies, never two alike in a row (no runs):
// the literal code must be held to 15 bits and still inflate.
TEST(DeflateRunsTest, DeepLiteralCodesAreHeldToFifteenBits) {
  std::vector<uint32_t> counts = {1, 1};
  while (counts.size() < 24) counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
  std::vector<uint8_t> data;
  // The commonest byte between every two others.
  for (size_t s = 0; s + 1 < counts.size(); ++s)
    for (uint32_t i = 0; i < counts[s]; ++i) {
      data.push_back(static_cast<uint8_t>(s + 1));
      data.push_back(0);
    }
  std::vector<uint8_t> stream;
  dev::deflateRuns(data.data(), data.size(), stream);
  int status = 0;
  EXPECT_EQ(inflated(stream, data.size(), status), data);
  EXPECT_EQ(status, Z_OK);
}

}  // namespace
