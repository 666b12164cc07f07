// fuzz_track_csv.cpp - the runner's CSV track reader on any text:
// parseCsvTrack either gives a track or throws TrackError; any other
// exception is a finding. A track it gives must keep what the reader
// promises (track_checks.h).
#include <string>

#include "track/track_reader.h"
#include "track_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sim::Track track;
  try {
    track = sim::parseCsvTrack(text, "fuzz.csv");
  } catch (const sim::TrackError&) {
    return 0;
  }
  fuzzsupport::checkTrackPromises(track);
  return 0;
}
