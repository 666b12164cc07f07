// make_corpus.cpp - writes the starting corpus of the custom information file
// reader into fuzz/corpus/rcm/: the record shapes of the reader's tests
// (plain, empty and long names, coordinates on and beside the bounds of
// the box, header bytes at their limits, pairs that are not confirmed,
// files cut short), each a small file, made with the runner's writer.
//   make-fuzz-corpus FOLDER      (normally fuzz/corpus/rcm)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "points/rcm_writer.h"

namespace {

using sim::RcmRecord;

// Builds a record from the name and the coordinates, with set values for the trailing fields; a
// case that needs something else passes a change for just that part.
RcmRecord record(const std::string& name, int32_t lon, int32_t lat, std::function<void(RcmRecord&)> change = {}) {
  RcmRecord r;
  r.name = name;
  r.lon = lon;
  r.lat = lat;
  r.trailing1 = 5;
  r.trailing2 = 7;
  r.lastByte = 3;
  // Runs last, so that a change can override each default above. The test is needed because
  // calling an empty std::function throws.
  if (change) change(r);
  return r;
}

struct StartingFile {
  const char* file;
  std::string bytes;
};

// Coordinates are tried one unit inside a bound and on it: lon_low has 440000001, lon_on_bound has
// 440000000, which must not become a point row.
std::vector<StartingFile> startingFiles() {
  // Wraps a single record as the bytes of a whole file; cases with two records call rcmFileBytes
  // themselves.
  auto one = [](RcmRecord r) { return sim::rcmFileBytes({r}); };
  std::string repeated;
  // With the "aa" put in front below, this makes a name of 42 characters.
  for (int i = 0; i < 40; ++i) repeated += "東";
  return {
      {"plain.rcm", one(record("東京駅", 503999999, 128000000))},
      {"empty_name.rcm", one(record("", 503999999, 128000000))},
      {"lon_low.rcm", one(record("a", 440000001, 128000000))},
      {"lon_high.rcm", one(record("a", 539999999, 128000000))},
      {"lon_on_bound.rcm", one(record("a", 440000000, 128000000))},
      {"lat_low.rcm", one(record("a", 503999999, 72000001))},
      {"lat_high.rcm", one(record("a", 503999999, 164999999))},
      {"negative_trailing.rcm", one(record("東京駅", 503999999, 128000000, [](RcmRecord& r) {
         // The lambda gets the finished record, so these replace the 5 and 7 that record() set.
         r.trailing1 = -5;
         r.trailing2 = -7;
       }))},
      {"trailing_65536.rcm", one(record("x", 503999999, 128000000, [](RcmRecord& r) { r.trailing1 = 65536; }))},
      {"last_byte_24.rcm", one(record("x", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 24; }))},
      {"header_limits.rcm", one(record("東京駅", 503999999, 128000000, [](RcmRecord& r) {
         // Only these five header bytes change; the others keep what RcmRecord starts with.
         r.header[1] = 0x01;
         r.header[2] = 0x10;
         r.header[3] = 0x08;
         r.header[17] = 0xFF;
         r.header[19] = 0x10;
       }))},
      {"failing_mark.rcm", "\x04\x02" + one(record("東京駅", 503999999, 128000000))},
      {"between.rcm", one(record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.between = "\x11\x22\x33"; }))},
      {"two_records.rcm",
       sim::rcmFileBytes({record("東京駅", 503999999, 128000000), record("大阪", 487000000, 124000000)})},
      {"reset_zeros.rcm", one(record("x", 503979775, 127993088, [](RcmRecord& r) {
         // Clears the three values that record() otherwise fills with 5, 7 and 3.
         r.trailing1 = 0;
         r.trailing2 = 0;
         r.lastByte = 0;
       }))},
      {"unconfirmed_then_next.rcm",
       sim::rcmFileBytes({record("a", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 24; }),
                          record("b", 487000000, 124000000)})},
      {"ends_after_pair.rcm",
       one(record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.endAfterPair = true; }))},
      {"ends_in_name.rcm", one(record("東京駅", 503999999, 128000000)).substr(0, 25)},
      {"long_name.rcm", sim::rcmFileBytes({record(std::string(70, 'n'), 503999999, 128000000),
                                          record("b", 487000000, 124000000)})},
      {"long_double_byte_name.rcm", one(record("aa" + repeated, 503999999, 128000000))},
      {"name_255.rcm", one(record(std::string(255, 'n'), 503999999, 128000000))},
      {"zero_in_name.rcm", one(record("", 503999999, 128000000, [](RcmRecord& r) {
         // The length 5 must be given: built from the literal alone, the string would end at the
         // zero and hold only "AB".
         r.rawName = std::string("AB\0CD", 5);
       }))},
      {"comma_in_name.rcm", one(record("A,B", 503999999, 128000000))},
      {"line_feed_in_name.rcm", one(record("", 503999999, 128000000, [](RcmRecord& r) { r.rawName = "A\nB\rC"; }))},
      {"katakana_backslash.rcm", one(record("ｶﾅ\\", 503999999, 128000000))},
      {"bad_lead_bytes.rcm", one(record("", 503999999, 128000000, [](RcmRecord& r) {
         // The length counts the six escaped bytes and has to change together with them.
         r.rawName = std::string("\x81\x20\xfd\xa0\x80\x82", 6);
       }))},
      {"empty.rcm", ""},
  };
}

}  // namespace

// Exits with 2 for a wrong argument count and 1 when a file cannot be written; files written
// before that stay in the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-fuzz-corpus FOLDER\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  // Also makes missing parent folders, and accepts a folder that already exists.
  std::filesystem::create_directories(folder);
  for (const StartingFile& start : startingFiles()) {
    // Binary mode keeps line feed bytes untranslated. An existing file of the same name is
    // replaced, while files of other names are left alone.
    std::ofstream out(folder / start.file, std::ios::binary);
    out << start.bytes;
    // A failed open sets the stream's fail state as well, so this test also catches a file that
    // could not be created.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / start.file).c_str());
      return 1;
    }
  }
  return 0;
}
