// deflate_runs.cpp - the run-length zlib stream of deflate_runs.h: the
// data cut into literals and runs (copies at distance 1, as zlib's run
// strategy makes them), the Adler-32 kept in step with them, and one
// dynamic-Huffman block whose codes come from package-merge.
#include "gdi/deflate_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dev {

namespace {

constexpr size_t LITERALS = 256;
constexpr uint16_t END_OF_BLOCK = 256;
constexpr size_t LENGTH_CODES = 29;  // symbols 257..285
constexpr size_t LITERAL_LENGTH_SYMBOLS = 257 + LENGTH_CODES;
constexpr size_t DISTANCE_SYMBOLS = 2;  // 0 (distance 1), and a spare to make the code complete
constexpr size_t CODE_LENGTH_SYMBOLS = 19;
constexpr int MAX_CODE_BITS = 15;
constexpr int MAX_CODE_LENGTH_BITS = 7;
constexpr size_t MIN_RUN = 3, MAX_RUN = 258;
constexpr uint32_t ADLER_MOD = 65521;
// Bytes summed between two reductions of the sums: from below ADLER_MOD,
// 2^22 bytes of at most 255 (and at most MAX_RUN past them: a run is
// summed a piece at a time) keep them far below 2^64.
constexpr size_t ADLER_SPAN = size_t{1} << 22;

constexpr std::array<uint16_t, LENGTH_CODES> LENGTH_BASE = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                            15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, LENGTH_CODES> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which the code-length code's own lengths are sent.
constexpr std::array<uint8_t, CODE_LENGTH_SYMBOLS> CODE_LENGTH_ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0..28) of each run length 3..258; 258 has a code of
// its own rather than 227 + 31.
constexpr std::array<uint8_t, MAX_RUN + 1> LENGTH_CODE = [] {
  std::array<uint8_t, MAX_RUN + 1> codes{};
  for (size_t c = 0; c + 1 < LENGTH_CODES; ++c)
    for (size_t n = LENGTH_BASE[c]; n < LENGTH_BASE[c] + (size_t{1} << LENGTH_EXTRA[c]) && n < MAX_RUN; ++n)
      codes[n] = static_cast<uint8_t>(c);
  codes[MAX_RUN] = LENGTH_CODES - 1;
  return codes;
}();

// How many bytes from p on (before end) equal b.
size_t runOf(const uint8_t* p, const uint8_t* end, uint8_t b) {
  const uint8_t* q = p;
#ifdef __SSE2__
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(b));
  while (end - q >= 16) {
    __m128i block;
    std::memcpy(&block, q, 16);
    unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
    if (same != 0xFFFF) return static_cast<size_t>(q - p) + static_cast<size_t>(std::countr_one(same));
    q += 16;
  }
#endif
  while (q < end && *q == b) ++q;
  return static_cast<size_t>(q - p);
}

// Writes bits least significant first, as deflate packs them, into room
// made beforehand: at most `room` bytes, which the caller has worked out.
class BitWriter {
 public:
  BitWriter(std::vector<uint8_t>& out, size_t room) : out_(out), start_(out.size()) {
    out_.resize(start_ + room);
    at_ = out_.data() + start_;
  }
  [[gnu::always_inline]] void put(uint32_t bits, unsigned count) {
    acc_ |= static_cast<uint64_t>(bits) << count_;
    count_ += count;
    if (count_ >= 32) {
      uint8_t bytes[4] = {static_cast<uint8_t>(acc_), static_cast<uint8_t>(acc_ >> 8), static_cast<uint8_t>(acc_ >> 16),
                          static_cast<uint8_t>(acc_ >> 24)};
      std::memcpy(at_, bytes, 4);
      at_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  // The last bits, padded to a byte; the output cut to what was written.
  void finish() {
    for (; count_ > 0; count_ = count_ > 8 ? count_ - 8 : 0, acc_ >>= 8) *at_++ = static_cast<uint8_t>(acc_);
    out_.resize(static_cast<size_t>(at_ - out_.data()));
  }

 private:
  std::vector<uint8_t>& out_;
  size_t start_;
  uint8_t* at_ = nullptr;
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

// Canonical codes for lengths, bit-reversed for the writer.
void canonicalCodes(const uint8_t* lengths, size_t count, uint16_t* codes) {
  std::array<uint16_t, MAX_CODE_BITS + 2> perLength{}, next{};
  for (size_t s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  uint16_t code = 0;
  for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) {
    code = static_cast<uint16_t>((code + perLength[bits - 1]) << 1);
    next[bits] = code;
  }
  for (size_t s = 0; s < count; ++s) {
    int bits = lengths[s];
    if (!bits) continue;
    uint16_t c = next[bits]++;
    uint16_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed = static_cast<uint16_t>(reversed | (((c >> i) & 1u) << (bits - 1 - i)));
    codes[s] = reversed;
  }
}

// A code-length sequence as code-length symbols with their extra bits:
// 16 repeats the last length 3-6 times, 17 and 18 give 3-10 and 11-138
// zeros.
struct LengthSymbol {
  uint8_t symbol, extra, extraBits;
};

std::vector<LengthSymbol> codeLengthSymbols(const uint8_t* lengths, size_t count) {
  std::vector<LengthSymbol> out;
  for (size_t i = 0; i < count;) {
    uint8_t v = lengths[i];
    size_t run = 1;
    while (i + run < count && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        size_t n = std::min<size_t>(run, 138);
        out.push_back({18, static_cast<uint8_t>(n - 11), 7});
        run -= n;
      }
      if (run >= 3) {
        out.push_back({17, static_cast<uint8_t>(run - 3), 3});
        run = 0;
      }
      for (; run > 0; --run) out.push_back({0, 0, 0});
      continue;
    }
    out.push_back({v, 0, 0});
    --run;
    while (run >= 3) {
      size_t n = std::min<size_t>(run, 6);
      out.push_back({16, static_cast<uint8_t>(n - 3), 2});
      run -= n;
    }
    for (; run > 0; --run) out.push_back({v, 0, 0});
  }
  return out;
}

// What the block sends before its data: both codes' lengths as one
// sequence, itself Huffman-coded, and the number of bits that takes.
struct BlockHeader {
  size_t literalCodes = 0;  // literal/length codes sent, never below 257
  std::vector<LengthSymbol> symbols;
  std::array<uint8_t, CODE_LENGTH_SYMBOLS> lengths{};
  size_t codesSent = 0;     // code-length codes sent
  uint64_t bits = 0;
};

BlockHeader blockHeader(const std::array<uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS>& lengths);

}  // namespace

void limitedCodeLengths(const uint32_t* frequencies, size_t count, int maxBits, uint8_t* lengths) {
  std::fill(lengths, lengths + count, uint8_t{0});
  struct Leaf {
    uint64_t weight;
    size_t symbol;
  };
  std::vector<Leaf> leaves;
  for (size_t s = 0; s < count; ++s)
    if (frequencies[s]) leaves.push_back({frequencies[s], s});
  for (size_t s = 0; leaves.size() < 2 && s < count; ++s)
    if (!frequencies[s]) leaves.push_back({0, s});
  if (leaves.size() < 2) {
    if (!leaves.empty()) lengths[leaves[0].symbol] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.end(),
            [](const Leaf& a, const Leaf& b) { return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol; });
  // Level 0 holds the leaves; each level above merges the leaves with the
  // pairs (packages) of the level below, by weight. An item is a leaf's
  // index, or -1 for a package.
  size_t m = leaves.size();
  struct Item {
    uint64_t weight;
    ptrdiff_t leaf;
  };
  // Every level in one block: a level holds fewer than 2m items.
  size_t levelRoom = 2 * m;
  std::vector<Item> items(static_cast<size_t>(maxBits) * levelRoom);
  std::vector<size_t> levelSize(static_cast<size_t>(maxBits));
  auto level = [&](size_t l) { return items.data() + l * levelRoom; };
  for (size_t i = 0; i < m; ++i) level(0)[i] = {leaves[i].weight, static_cast<ptrdiff_t>(i)};
  levelSize[0] = m;
  for (size_t l = 1; l < levelSize.size(); ++l) {
    const Item* below = level(l - 1);
    Item* here = level(l);
    size_t n = 0, leaf = 0, pair = 0, pairs = levelSize[l - 1] / 2;
    while (leaf < m || pair < pairs) {
      uint64_t packed = pair < pairs ? below[2 * pair].weight + below[2 * pair + 1].weight : 0;
      if (pair == pairs || (leaf < m && leaves[leaf].weight <= packed)) {
        here[n++] = {leaves[leaf].weight, static_cast<ptrdiff_t>(leaf)};
        ++leaf;
      } else {
        here[n++] = {packed, -1};
        ++pair;
      }
    }
    levelSize[l] = n;
  }
  // The first 2m - 2 items of the top level make the code: a leaf's length
  // is how often it is among them once every package taken is opened into
  // the two items below it (always a prefix of the level below).
  size_t take = 2 * m - 2;
  for (size_t l = levelSize.size(); l-- > 0;) {
    size_t packages = 0;
    for (size_t i = 0; i < take; ++i) {
      const Item& item = level(l)[i];
      if (item.leaf < 0)
        ++packages;
      else
        ++lengths[leaves[static_cast<size_t>(item.leaf)].symbol];
    }
    take = 2 * packages;
  }
}

namespace {

BlockHeader blockHeader(const std::array<uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS>& lengths) {
  BlockHeader h;
  h.literalCodes = LITERAL_LENGTH_SYMBOLS;
  while (lengths[h.literalCodes - 1] == 0) --h.literalCodes;  // the block's end has a code
  std::array<uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS> sent{};
  std::copy(lengths.begin(), lengths.begin() + static_cast<ptrdiff_t>(h.literalCodes), sent.begin());
  std::copy(lengths.begin() + LITERAL_LENGTH_SYMBOLS, lengths.end(), sent.begin() + static_cast<ptrdiff_t>(h.literalCodes));
  h.symbols = codeLengthSymbols(sent.data(), h.literalCodes + DISTANCE_SYMBOLS);
  std::array<uint32_t, CODE_LENGTH_SYMBOLS> frequencies{};
  for (const LengthSymbol& s : h.symbols) ++frequencies[s.symbol];
  limitedCodeLengths(frequencies.data(), CODE_LENGTH_SYMBOLS, MAX_CODE_LENGTH_BITS, h.lengths.data());
  h.codesSent = CODE_LENGTH_SYMBOLS;
  while (h.codesSent > 4 && h.lengths[CODE_LENGTH_ORDER[h.codesSent - 1]] == 0) --h.codesSent;
  h.bits = 14 + 3 * h.codesSent;
  for (const LengthSymbol& s : h.symbols) h.bits += h.lengths[s.symbol] + s.extraBits;
  return h;
}

}  // namespace

void deflateRuns(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  // The data as tokens: a literal byte (< 256) or 256 + a run's length.
  std::vector<uint16_t> tokens;
  tokens.reserve(size / 8 + 64);
  std::array<uint32_t, LITERAL_LENGTH_SYMBOLS> frequencies{};
  uint32_t runs = 0;
  // Adler-32's two sums, reduced once ADLER_SPAN bytes have gone into them
  // unreduced (they cannot then have reached 2^64).
  uint64_t a = 1, s = 0;
  const uint8_t* reduceAt = data + std::min(size, ADLER_SPAN);
  const uint8_t* end = data + size;
  auto reduce = [&](const uint8_t* at) {
    a %= ADLER_MOD;
    s %= ADLER_MOD;
    reduceAt = at + std::min(static_cast<size_t>(end - at), ADLER_SPAN);
  };
  for (const uint8_t* p = data; p < end;) {
    uint8_t b = *p++;
    tokens.push_back(b);
    ++frequencies[b];
    a += b;
    s += a;
    // Most literals are followed by another byte: no run to look for.
    size_t run = p + MIN_RUN <= end && p[0] == b && p[1] == b && p[2] == b ? runOf(p, end, b) : 0;
    while (run >= MIN_RUN) {
      size_t n = std::min(run, MAX_RUN);
      tokens.push_back(static_cast<uint16_t>(LITERALS + n));
      ++frequencies[257 + LENGTH_CODE[n]];
      ++runs;
      s += n * a + b * (n * (n + 1) / 2);
      a += n * b;
      p += n;
      run -= n;
      if (p >= reduceAt) reduce(p);
    }
    if (p >= reduceAt) reduce(p);
  }
  a %= ADLER_MOD;
  s %= ADLER_MOD;
  frequencies[END_OF_BLOCK] = 1;

  std::array<uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS> lengths{};
  std::array<uint32_t, DISTANCE_SYMBOLS> distanceFrequencies{runs, 0};
  limitedCodeLengths(distanceFrequencies.data(), DISTANCE_SYMBOLS, MAX_CODE_BITS, lengths.data() + LITERAL_LENGTH_SYMBOLS);
  limitedCodeLengths(frequencies.data(), LITERAL_LENGTH_SYMBOLS, MAX_CODE_BITS, lengths.data());
  BlockHeader header = blockHeader(lengths);
  // Codes of the same data cost can differ in what their lengths cost to
  // send: the code made from the symbols taken the other way round is
  // kept instead when its block is shorter.
  {
    std::array<uint32_t, LITERAL_LENGTH_SYMBOLS> reversed;
    std::reverse_copy(frequencies.begin(), frequencies.end(), reversed.begin());
    std::array<uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS> other = lengths;
    limitedCodeLengths(reversed.data(), LITERAL_LENGTH_SYMBOLS, MAX_CODE_BITS, other.data());
    std::reverse(other.begin(), other.begin() + LITERAL_LENGTH_SYMBOLS);
    BlockHeader otherHeader = blockHeader(other);
    uint64_t bits = header.bits, otherBits = otherHeader.bits;
    for (size_t i = 0; i < LITERAL_LENGTH_SYMBOLS; ++i) {
      bits += uint64_t{frequencies[i]} * lengths[i];
      otherBits += uint64_t{frequencies[i]} * other[i];
    }
    if (otherBits < bits) {
      lengths = other;
      header = std::move(otherHeader);
    }
  }
  const uint8_t* distanceLengths = lengths.data() + LITERAL_LENGTH_SYMBOLS;
  size_t literalCodes = header.literalCodes;
  std::array<uint16_t, LITERAL_LENGTH_SYMBOLS> codes{};
  canonicalCodes(lengths.data(), LITERAL_LENGTH_SYMBOLS, codes.data());
  std::array<uint16_t, DISTANCE_SYMBOLS> distanceCodes{};
  canonicalCodes(distanceLengths, DISTANCE_SYMBOLS, distanceCodes.data());
  std::array<uint16_t, CODE_LENGTH_SYMBOLS> headerCodes{};
  canonicalCodes(header.lengths.data(), CODE_LENGTH_SYMBOLS, headerCodes.data());
  const std::array<uint8_t, CODE_LENGTH_SYMBOLS>& headerLengths = header.lengths;
  size_t headerCodesSent = header.codesSent;

  // A run's whole code (its length's code, extra bits, distance 1) by its
  // length.
  std::array<uint32_t, MAX_RUN + 1> runBits{};
  std::array<uint8_t, MAX_RUN + 1> runBitCount{};
  for (size_t n = MIN_RUN; n <= MAX_RUN; ++n) {
    size_t c = LENGTH_CODE[n];
    int bits = lengths[257 + c];
    uint32_t v = codes[257 + c];
    v |= static_cast<uint32_t>(n - LENGTH_BASE[c]) << bits;
    bits += LENGTH_EXTRA[c];
    v |= static_cast<uint32_t>(distanceCodes[0]) << bits;
    bits += distanceLengths[0];
    runBits[n] = v;
    runBitCount[n] = static_cast<uint8_t>(bits);
  }

  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // fastest level, no dictionary; the pair is a multiple of 31
  // A token takes at most 15 + 5 + 1 bits, the header (its lengths, the
  // code-length code, the lengths themselves) well under 1 KiB.
  BitWriter bits(out, 3 * tokens.size() + 1024);
  bits.put(1, 1);  // the last block
  bits.put(2, 2);  // dynamic Huffman codes
  bits.put(static_cast<uint32_t>(literalCodes - 257), 5);
  bits.put(static_cast<uint32_t>(DISTANCE_SYMBOLS - 1), 5);
  bits.put(static_cast<uint32_t>(headerCodesSent - 4), 4);
  for (size_t i = 0; i < headerCodesSent; ++i) bits.put(headerLengths[CODE_LENGTH_ORDER[i]], 3);
  for (const LengthSymbol& h : header.symbols) {
    bits.put(headerCodes[h.symbol], headerLengths[h.symbol]);
    if (h.extraBits) bits.put(h.extra, h.extraBits);
  }
  for (uint16_t t : tokens) {
    if (t < LITERALS)
      bits.put(codes[t], lengths[t]);
    else
      bits.put(runBits[t - LITERALS], runBitCount[t - LITERALS]);
  }
  bits.put(codes[END_OF_BLOCK], lengths[END_OF_BLOCK]);
  bits.finish();
  uint32_t adler = static_cast<uint32_t>(s << 16 | a);
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(adler >> (8 * i)));
}

}  // namespace dev
