// screenshot_writer.cpp - the thread (or the drive itself) that turns a
// replay's screen captures into PNG files.
#include "replay/screenshot_writer.h"

#include <algorithm>

namespace sim {

ScreenshotWriter::~ScreenshotWriter() { finish(); }

void ScreenshotWriter::add(dev::ScreenCapture capture, std::filesystem::path file, size_t tag) {
  if (!threaded_) {
    bool ok = dev::writeCapturePng(capture, file);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ok) failed_.push_back(tag);
    if (spares_.empty()) spares_.push_back(std::move(capture));
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    done_ = false;
    thread_ = std::thread([this] { work(); });
  }
  size_t bytes = capture.pixels.size() * sizeof(COLORREF);
  // The first capture's size makes every spare at once: a drive then holds
  // the same captures' worth from its first alert on, however fast the
  // thread keeps up with it.
  if (!sparesMade_ && bytes > 0) {
    sparesMade_ = true;
    for (size_t n = capturesAtMost(bytes) - 1; spares_.size() < n;)
      spares_.push_back(dev::ScreenCapture{capture.width, capture.height, std::vector<COLORREF>(capture.pixels.size())});
  }
  changed_.wait(lock, [this, bytes] { return jobs_.empty() || pendingBytes_ + bytes <= MAX_PENDING_SCREENSHOT_BYTES; });
  pendingBytes_ += bytes;
  jobs_.push_back(Job{std::move(capture), std::move(file), tag});
  changed_.notify_all();
}

size_t ScreenshotWriter::capturesAtMost(size_t bytes) {
  // Waiting or being written: as many as the bound holds, and two however
  // big they are (one written while one waits); and the one being filled.
  return std::max<size_t>(MAX_PENDING_SCREENSHOT_BYTES / std::max<size_t>(bytes, 1), 2) + 1;
}

dev::ScreenCapture ScreenshotWriter::spare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spares_.empty()) return {};
  dev::ScreenCapture c = std::move(spares_.back());
  spares_.pop_back();
  return c;
}

std::vector<size_t> ScreenshotWriter::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  spares_ = {};  // the drive is over: the report's room
  sparesMade_ = false;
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
    lock.unlock();
    bool ok = dev::writeCapturePng(job.capture, job.file);
    lock.lock();
    if (!ok) failed_.push_back(job.tag);
    size_t bytes = job.capture.pixels.size() * sizeof(COLORREF);
    pendingBytes_ -= bytes;
    // Kept for the next captures: none is made while a spare is free, so
    // they stay as many as were ever in use at once.
    if (spares_.size() < capturesAtMost(bytes)) spares_.push_back(std::move(job.capture));
    changed_.notify_all();
  }
}

}  // namespace sim
