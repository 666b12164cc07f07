// gpx_track_out.h - a drive as it is received, written as a GPX 1.1 track
// while it goes on: one trkpt a fix, a trkseg for each stretch with a fix.
// The file is whole after every point: a point is written over the closing
// tags, which follow it again in the same write, so that a drive cut short
// (the runner killed or crashed) leaves a track that `replay` reads.
#ifndef VTALARM_SIM_GPS_GPX_TRACK_OUT_H
#define VTALARM_SIM_GPS_GPX_TRACK_OUT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sim {

class GpxTrackOut {
 public:
  // Creates the file, which must not exist yet (a drive written before is
  // never replaced). Throws std::runtime_error naming the file and why.
  explicit GpxTrackOut(const std::filesystem::path& file);
  ~GpxTrackOut();
  GpxTrackOut(const GpxTrackOut&) = delete;
  GpxTrackOut& operator=(const GpxTrackOut&) = delete;

  // One fix: degrees (WGS84) and its time, milliseconds since 1970 (UTC).
  // A point earlier than the last one written is left out (a track's times
  // never go back). False once a write has failed (problem() says why);
  // nothing more is written then.
  bool addPoint(double lat, double lon, int64_t utcMs);
  // The fix is lost: the next point starts a new trkseg.
  void endSegment();
  const std::string& problem() const { return problem_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  bool write(const std::string& text);  // text and the closing tags at the tail

  std::filesystem::path file_;
  int fd_ = -1;
  uint64_t tail_ = 0;         // where the closing tags start
  bool inSegment_ = false;
  std::optional<int64_t> lastMs_;
  std::string problem_;
};

// "2026-12-31T01:30:08.250Z".
std::string isoUtcText(int64_t utcMs);

}  // namespace sim

#endif
