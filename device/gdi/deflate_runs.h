// deflate_runs.h - the zlib stream of a screenshot's filtered rows, made
// for speed: every byte is a literal or a copy of the byte before it (a
// run), coded in one deflate block with Huffman codes made for the data.
// A filtered screen is mostly long runs of zeros, which this finds sixteen
// bytes at a time, in a third of the time zlib's run strategy takes or less. The
// stream is standard: any inflater reads it.
#ifndef VTALARM_DEVICE_GDI_DEFLATE_RUNS_H
#define VTALARM_DEVICE_GDI_DEFLATE_RUNS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dev {

// Appends the zlib stream (header, one final deflate block, Adler-32) of
// data[0, size) to out. size is below 4 GiB (a screen is at most 50 MB).
void deflateRuns(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// The lengths of an optimal prefix code for count symbols of the given
// frequencies in which no code is longer than maxBits (package-merge);
// lengths[s] is 0 for a symbol of frequency 0. At least two symbols get a
// code (the lowest unused ones added when fewer are used), so the code is
// always complete, as inflaters require. count must be at most
// 2^maxBits.
void limitedCodeLengths(const uint32_t* frequencies, size_t count, int maxBits, uint8_t* lengths);

}  // namespace dev

#endif
