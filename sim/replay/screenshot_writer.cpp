// screenshot_writer.cpp - the thread that turns a replay's screen captures
// into PNG files.
#include "replay/screenshot_writer.h"

#include <algorithm>

namespace sim {

ScreenshotWriter::~ScreenshotWriter() { finish(); }

void ScreenshotWriter::add(dev::ScreenCapture capture, std::filesystem::path file, size_t tag) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    done_ = false;
    thread_ = std::thread([this] { work(); });
  }
  size_t bytes = capture.pixels.size() * sizeof(COLORREF);
  changed_.wait(lock, [this, bytes] { return jobs_.empty() || pendingBytes_ + bytes <= MAX_PENDING_SCREENSHOT_BYTES; });
  pendingBytes_ += bytes;
  jobs_.push_back(Job{std::move(capture), std::move(file), tag});
  changed_.notify_all();
}

std::vector<size_t> ScreenshotWriter::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<size_t> failed = std::move(failed_);
  failed_.clear();
  std::sort(failed.begin(), failed.end());
  return failed;
}

void ScreenshotWriter::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || done_; });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    pendingBytes_ -= job.capture.pixels.size() * sizeof(COLORREF);
    changed_.notify_all();
    lock.unlock();
    bool ok = dev::writeCapturePng(job.capture, job.file);
    lock.lock();
    if (!ok) failed_.push_back(job.tag);
  }
}

}  // namespace sim
