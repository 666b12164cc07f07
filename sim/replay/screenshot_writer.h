// screenshot_writer.h - a replay's alert screenshots written beside the
// device: the screen is captured at the alert's moment, as a copy of its
// pixels (its event goes out then, in its place among the others), and
// made into a PNG file on a thread of its own while the drive goes on, or at
// once by the drive itself when the writer is made without a thread (a
// batch whose drives fill the cores: a second thread a drive would only
// take turns with the others). The files are the ones writeScreenshot
// writes, either way and whatever the order the thread gets to them in.
#ifndef VTALARM_SIM_SCREENSHOT_WRITER_H
#define VTALARM_SIM_SCREENSHOT_WRITER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "gdi/screen.h"

namespace sim {

// The bytes of captures waiting or being written at most (one always
// may): the drive waits when the thread is this far behind, which bounds
// the memory they hold. As many spare captures as a drive can have in use
// at once are made with the first, and a written capture is handed back
// for the next one, so a drive holds the same few screens all along,
// whatever its length and the thread's pace.
inline constexpr size_t MAX_PENDING_SCREENSHOT_BYTES = size_t{1} << 20;

class ScreenshotWriter {
 public:
  explicit ScreenshotWriter(bool thread = true) : threaded_(thread) {}
  ~ScreenshotWriter();  // finishes
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Queues the capture for file; tag comes back from finish() if the file
  // could not be written.
  void add(dev::ScreenCapture capture, std::filesystem::path file, size_t tag);
  // A written capture to fill again (its pixels' room kept), or an empty
  // one.
  dev::ScreenCapture spare();
  // Waits until every queued file is written and lets the spare captures
  // go; the tags of those that failed, in the order they were added. The
  // writer may be used again after.
  std::vector<size_t> finish();

 private:
  // The captures of `bytes` each that a drive that fills each from a spare
  // has in use at most.
  static size_t capturesAtMost(size_t bytes);
  struct Job {
    dev::ScreenCapture capture;
    std::filesystem::path file;
    size_t tag;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t pendingBytes_ = 0;  // of the captures in jobs_ and the one being written
  const bool threaded_;
  std::vector<dev::ScreenCapture> spares_;
  bool sparesMade_ = false;
  bool done_ = false;
  std::vector<size_t> failed_;
  std::thread thread_;
};

}  // namespace sim

#endif
