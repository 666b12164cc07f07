// out_file.cpp - checked writes over a file descriptor.
#include "files/out_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {
constexpr size_t BUFFER_BYTES = 1 << 16;
}

FdBuffer::FdBuffer(int fd, bool owned) : fd_(fd), owned_(owned) { buffer_.reserve(BUFFER_BYTES); }

FdBuffer::~FdBuffer() { close(); }

// The first failure sticks: once error_ is set, later calls write nothing and return false, so
// reason() keeps telling the original cause. The loop is needed because one write may take fewer
// bytes than asked.
bool FdBuffer::writeAll(const char* data, size_t size) {
  while (size > 0 && error_ == 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so EIO stands in; leaving error_ at 0 would pass
      // for success.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return error_ == 0;
}

bool FdBuffer::flushBuffer() {
  bool ok = writeAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

int FdBuffer::overflow(int c) {
  // An eof argument carries no character and only asks for a flush; 0 is returned as a value that
  // differs from eof.
  if (c == traits_type::eof()) return flushBuffer() ? 0 : traits_type::eof();
  if (buffer_.size() >= BUFFER_BYTES && !flushBuffer()) return traits_type::eof();
  buffer_.push_back(static_cast<char>(c));
  return error_ == 0 ? c : traits_type::eof();
}

std::streamsize FdBuffer::xsputn(const char* s, std::streamsize n) {
  size_t size = static_cast<size_t>(n);
  // With 60000 bytes held, a piece of 10000 would pass 65536, so the held bytes go out first and
  // the piece is then buffered. A piece of 65536 or more is written directly, after the flush so
  // that the order is kept.
  if (buffer_.size() + size > BUFFER_BYTES) {
    if (!flushBuffer()) return 0;
    if (size >= BUFFER_BYTES) return writeAll(s, size) ? n : 0;
  }
  buffer_.insert(buffer_.end(), s, s + size);
  return error_ == 0 ? n : 0;
}

int FdBuffer::sync() { return flushBuffer() ? 0 : -1; }

bool FdBuffer::close() {
  if (fd_ < 0) return error_ == 0;
  flushBuffer();
  // Some failures show only when the descriptor is closed, so its result counts too, but it does
  // not replace an earlier error.
  if (owned_ && ::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_ == 0;
}

std::string FdBuffer::reason() const { return error_ ? std::strerror(error_) : std::string(); }

OutFile::OutFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    openProblem_ = std::strerror(errno);
    return;
  }
  buffer_ = std::make_unique<FdBuffer>(fd, true);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

std::string OutFile::close() {
  if (!buffer_) return openProblem_;
  // Flushing first moves the last bytes down while the descriptor is still open; the buffer's own
  // reason is preferred over the general one below.
  stream_->flush();
  if (!buffer_->close()) return buffer_->reason();
  return stream_->good() ? std::string() : std::string("writing failed");
}

std::string writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  return writeWholeFile(
      file, [bytes](std::ostream& o) { o.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

std::string writeWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
  OutFile out(file);
  if (out.ok()) write(out.stream());
  return out.close();
}

std::string replaceWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  return replaceWholeFile(
      file, [bytes](std::ostream& o) { o.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

std::string replaceWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
  std::filesystem::path partial = file;
  partial += ".partial";
  OutFile out(partial);
  if (!out.ok()) return out.openProblem();  // nothing was made, nothing to remove
  write(out.stream());
  // The partial must be closed before the rename, since its last bytes may fail only here and
  // would otherwise replace a good file.
  std::string failed = out.close();
  std::error_code ec;
  if (failed.empty()) {
    std::filesystem::rename(partial, file, ec);
    if (ec) failed = ec.message();
  }
  if (!failed.empty()) std::filesystem::remove(partial, ec);
  return failed;
}

std::string writeFailureReason(std::ostream& stream) {
  // A stream over some other kind of buffer gives null here, hence the empty answer.
  auto* fd = dynamic_cast<FdBuffer*>(stream.rdbuf());
  return fd ? fd->reason() : std::string();
}

}  // namespace sim
