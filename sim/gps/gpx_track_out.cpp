// gpx_track_out.cpp - the GPX track of a live drive, each point written
// with the file's closing tags in one pwrite.
#include "gps/gpx_track_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "files/shown_text.h"

namespace sim {

namespace {

// Keeps a GPX file complete on disk while points are still being added. The constructor creates
// the file and writes the head; addPoint then appends through write, which puts the closing tags
// after each text and leaves tail_ in front of them, so the next write covers them. Since
// inSegment_ decides which closing tags are needed, it and tail_ must change together with what is
// in the file.
constexpr const char* HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"vtalarm-sim serve --gpsd\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "  <trk>\n"
    "    <name>Drive received from gpsd</name>\n";
constexpr const char* SEGMENT_START = "    <trkseg>\n";
constexpr const char* SEGMENT_END = "    </trkseg>\n";
constexpr const char* TRACK_END = "  </trk>\n</gpx>\n";

}  // namespace

// The remainder is made non-negative so that times before 1970 round down: -250 gives ms 750 and
// seconds -1, which is 23:59:59.750.
std::string isoUtcText(int64_t utcMs) {
  int64_t ms = ((utcMs % 1000) + 1000) % 1000;
  std::time_t seconds = static_cast<std::time_t>((utcMs - ms) / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return text;
}

GpxTrackOut::GpxTrackOut(const std::filesystem::path& file) : file_(file) {
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    // Saved at once, because building the message may change errno.
    int code = errno;
    throw std::runtime_error(shownPath(file) + ": " +
                             (code == EEXIST ? std::string("the file exists already (a drive is never written over it)")
                                             : "cannot create the track: " + std::string(std::strerror(code))));
  }
  if (!write(HEAD)) {
    ::close(fd_);
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    fd_ = -1;
    throw std::runtime_error(problem_);
  }
}

GpxTrackOut::~GpxTrackOut() {
  if (fd_ >= 0) ::close(fd_);
}

bool GpxTrackOut::write(const std::string& text) {
  // The first failure is final: later calls write nothing and problem_ keeps its text.
  if (!problem_.empty()) return false;
  std::string out = text + (inSegment_ ? SEGMENT_END : "") + TRACK_END;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pwrite(fd_, out.data() + done, out.size() - done, static_cast<off_t>(tail_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem_ = shownPath(file_) + ": writing failed: " + (n < 0 ? std::strerror(errno) : "nothing written");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Moves past the text only, not the closing tags.
  tail_ += text.size();
  return true;
}

bool GpxTrackOut::addPoint(double lat, double lon, int64_t utcMs) {
  // Equal times pass. A point left out opens no segment and is no failure.
  if (lastMs_ && utcMs < *lastMs_) return problem_.empty();
  std::string text;
  if (!inSegment_) {
    // The closing tags written after this point must already hold the
    // segment's end.
    text = SEGMENT_START;
    inSegment_ = true;
  }
  char point[256];
  std::snprintf(point, sizeof point, "      <trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%s</time></trkpt>\n", lat, lon,
                isoUtcText(utcMs).c_str());
  text += point;
  if (!write(text)) return false;
  lastMs_ = utcMs;
  return true;
}

void GpxTrackOut::endSegment() {
  // Without this, a second call would move tail_ into the track's closing tags.
  if (!inSegment_) return;
  // The segment's end is already at the tail; the next point comes after it.
  tail_ += std::strlen(SEGMENT_END);
  inSegment_ = false;
}

}  // namespace sim
