// fuzz_track_csv.cpp - the runner's CSV track reader on any text:
// parseCsvTrack either gives a track or throws TrackError; any other
// exception is a finding. A track it gives must keep what the reader
// promises (track_checks.h). The CSV records under it come on rising
// lines, and the text as one field, written as the runner writes fields,
// reads back as it was.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/csv.h"
#include "track/track_reader.h"
#include "track_checks.h"

namespace {

void checkCsv(const std::string& text) {
  sim::CsvReader reader(text);
  sim::CsvRecord record;
  int last = 0;
  while (reader.next(record)) {
    if (record.line <= last || record.fields.empty()) {
      std::fprintf(stderr, "record at line %d after line %d, %zu fields\n", record.line, last, record.fields.size());
      std::abort();
    }
    last = record.line;
  }
  if (sim::splitCsvLine(sim::csvField(text)) != std::vector<std::string>{text}) {
    std::fprintf(stderr, "a field written as %s does not read back\n", sim::csvField(text).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  checkCsv(text);
  sim::Track track;
  try {
    track = sim::parseCsvTrack(text, "fuzz.csv");
  } catch (const sim::TrackError&) {
    return 0;
  }
  fuzzsupport::checkTrackPromises(track);
  return 0;
}
