// screenshot_size_test.cpp - the screenshots' own deflate is never larger
// than zlib's run strategy (Z_RLE, which codes the same literals and runs
// at distance 1) on the same rows: every banner screenshot of the demo
// drive, at both screen sizes, inflated from its PNG back to its filtered
// rows and deflated again both ways.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "device_fixture.h"
#include "gdi/deflate_runs.h"

namespace {

namespace fs = std::filesystem;

uint32_t bigEndian(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(s[at + 3])};
}

// The PNG's filtered rows: its IDAT chunks' stream, inflated.
std::vector<uint8_t> filteredRows(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string file = bytes.str();
  std::string stream;
  uint32_t width = 0, height = 0;
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = bigEndian(file, at);
    std::string type = file.substr(at + 4, 4);
    if (type == "IHDR") {
      width = bigEndian(file, at + 8);
      height = bigEndian(file, at + 12);
    }
    if (type == "IDAT") stream += file.substr(at + 8, length);
    at += 12 + length;
  }
  // At most three bytes a pixel, and a filter byte a row.
  std::vector<uint8_t> rows(size_t{height} * (size_t{width} * 3 + 1));
  uLongf size = static_cast<uLongf>(rows.size());
  EXPECT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
            Z_OK)
      << png;
  rows.resize(size);
  return rows;
}

size_t zlibRunStrategySize(const std::vector<uint8_t>& rows, int memLevel) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, memLevel, Z_RLE);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(rows.size())));
  z.next_in = const_cast<Bytef*>(rows.data());
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

}  // namespace

TEST(ScreenshotSize, NeverLargerThanZlibsRunStrategyOnTheSameRows) {
  const fs::path source(VTA_SOURCE_DIR);
  size_t screens = 0;
  for (const char* screen : {"240x320", "480x640"}) {
    testsupport::TempDir dir;
    testsupport::CommandResult r = testsupport::runCli(
        {"replay", "--points", (source / "scenarios/demo/demo.rcm").string(), "--track",
         (source / "scenarios/demo/demo.gpx").string(), "--screen", screen, "--out", dir.path().string()});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& e : fs::directory_iterator(dir.path() / "alerts")) {
      SCOPED_TRACE(e.path().filename().string() + " at " + screen);
      std::vector<uint8_t> rows = filteredRows(e.path());
      ASSERT_FALSE(rows.empty());
      std::vector<uint8_t> ours;
      dev::deflateRuns(rows.data(), rows.size(), ours);
      // zlib's default memory level and its largest, whose blocks are longer.
      for (int memLevel : {8, 9}) EXPECT_LE(ours.size(), zlibRunStrategySize(rows, memLevel)) << "memLevel " << memLevel;
      ++screens;
    }
  }
  EXPECT_GE(screens, 4u);
}
