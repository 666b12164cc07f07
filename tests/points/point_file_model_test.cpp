// point_file_model_test.cpp - the reader against the plain scan of
// point_scan_model.h on generated files: records of every shape (headers
// that fail late, long and odd names, pairs on the bounds, trailing bytes
// that do not confirm) mixed with bytes the states react to. Each file is
// loaded whole and cut at every length, and records are moved over the
// ends of the reader's blocks (and the stream's buffer), so that the nine
// bytes looked at ahead of a pair come from two reads of the file. Each
// failing case is named by its random seed and its length.
#include <gtest/gtest.h>

#include <random>

#include "app/app_state.h"
#include "points/point_file.h"
#include "points_fixture.h"
#include "point_scan_model.h"
#include "points/rcm_writer.h"

using pointstest::listRowsUtf8;
using pointstest::makeToolControls;
using pointstest::putFile;
using sim::RcmRecord;
using testsupport::DeviceFixture;

namespace {

constexpr const char16_t* FILE_PATH = u"\\My Documents\\model.rcm";
constexpr size_t BLOCK = 64 * 1024;  // what the device's stream buffers of a file at once

// Bytes the scan's states test for, and any byte now and then.
uint8_t telling(std::mt19937& rng) {
  static const uint8_t PICKS[] = {0x00, 0x00, 0x00, 0x01, 0x04, 0x08, 0x10, 0x1B, 0x20, 0xFF, 0x93, '\n'};
  if (rng() % 8 == 0) return static_cast<uint8_t>(rng());
  return PICKS[rng() % sizeof(PICKS)];
}

std::string junk(std::mt19937& rng, size_t most) {
  std::string out(rng() % (most + 1), '\0');
  for (char& c : out) c = static_cast<char>(telling(rng));
  return out;
}

template <typename T, size_t N>
T pick(std::mt19937& rng, const T (&values)[N]) {
  return values[rng() % N];
}

RcmRecord randomRecord(std::mt19937& rng) {
  static const int32_t LONS[] = {440000000, 440000001, 487000000, 503999999, 539999999, 540000000};
  static const int32_t LATS[] = {72000000, 72000001, 124000000, 128000000, 164999999, 165000000};
  static const int32_t TRAILING[] = {5, -7, 0, -1, 5, -7, 65536, 0x00FF0000};
  static const uint8_t LAST[] = {0, 3, 3, 23, 24, 255};
  static const char NAME_BYTES[] = {'a', 'a', 'a', '\n', '\r', '\0', '\x93', '\x8C', '\x04', '\xFF', ','};
  RcmRecord r;
  std::string name(rng() % 80, 'a');
  for (char& c : name) c = pick(rng, NAME_BYTES);
  r.rawName = name;
  if (rng() % 8 == 0) r.lengthByte = static_cast<int>(rng() % 256);
  r.lon = rng() % 4 == 0 ? pick(rng, LONS) : 440000001 + static_cast<int32_t>(rng() % 99999998);
  r.lat = rng() % 4 == 0 ? pick(rng, LATS) : 72000001 + static_cast<int32_t>(rng() % 92999998);
  if (rng() % 6 == 0) r.header[1 + rng() % 20] = telling(rng);
  if (rng() % 4 == 0) r.between = junk(rng, 6);
  r.trailing1 = pick(rng, TRAILING);
  r.trailing2 = pick(rng, TRAILING);
  r.lastByte = pick(rng, LAST);
  r.endAfterPair = rng() % 10 == 0;
  if (rng() % 2 == 0) r.after = junk(rng, 8);
  return r;
}

// Records and stretches of telling bytes, about `bytes` long.
std::string randomFile(std::mt19937& rng, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += rng() % 3 == 0 ? junk(rng, 40) : sim::rcmRecordBytes(randomRecord(rng));
  return out;
}

// The rows the tool shows for the model's points.
std::vector<std::string> modelRows(const std::string& file) {
  std::vector<std::string> rows;
  for (const pointstest::ModelPoint& p : pointstest::modelPoints(file)) {
    WCHAR wide[64];
    if (MultiByteToWideChar(CP_ACP, 0, p.name.c_str(), -1, wide, 64) <= 0) wide[0] = 0;
    for (WCHAR* c = wide; *c; ++c)
      if (*c == u'\n' || *c == u'\r') *c = u' ';
    rows.push_back(dev::utf8(wide) + "," + std::to_string(p.lon) + "," + std::to_string(p.lat));
  }
  return rows;
}

// Loads the file; true when the rows are the model's.
bool loadsAsTheModel(const std::string& file) {
  putFile(FILE_PATH, file);
  loadPointFile();
  std::vector<std::string> expected = modelRows(file);
  EXPECT_EQ(listRowsUtf8(), expected);
  return listRowsUtf8() == expected;
}

class PointFileModelTest : public DeviceFixture {};

}  // namespace

TEST_F(PointFileModelTest, FilesCutAtEveryLengthGiveTheModelsRows) {
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    size_t rowsSeen = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      std::mt19937 rng(seed);
      std::string file = randomFile(rng, 500);
      rowsSeen += modelRows(file).size();
      for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", cut at " + std::to_string(cut));
        if (!loadsAsTheModel(file.substr(0, cut))) return 0;
      }
    }
    EXPECT_GE(rowsSeen, 16u) << "the generated files hardly hold a point";
    return 0;
  });
}

// Records packed behind filler of every length around the end of the first
// buffer's worth, and files of several buffers packed throughout.
TEST_F(PointFileModelTest, RecordsAcrossTheEndsOfTheStreamBufferGiveTheModelsRows) {
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    std::mt19937 rng(7);
    std::string filler = junk(rng, 0) + std::string(BLOCK, '\0');
    for (char& c : filler) c = static_cast<char>(telling(rng));
    std::string packed = randomFile(rng, 600);
    EXPECT_FALSE(modelRows(packed).empty()) << "the packed records hold no point";
    for (size_t length = BLOCK - packed.size(); length <= BLOCK + 16; ++length) {
      SCOPED_TRACE("filler of " + std::to_string(length));
      if (!loadsAsTheModel(filler.substr(0, length) + packed)) return 0;
    }
    for (uint32_t seed = 100; seed < 108; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 big(seed);
      if (!loadsAsTheModel(randomFile(big, 3 * BLOCK + big() % BLOCK))) return 0;
    }
    return 0;
  });
}
