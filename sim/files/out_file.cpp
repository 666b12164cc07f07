// out_file.cpp - checked writes over a file descriptor.
#include "files/out_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "files/shown_text.h"

namespace sim {

namespace {
constexpr size_t BUFFER_BYTES = 1 << 16;
}

FdBuffer::FdBuffer(int fd, bool owned) : fd_(fd), owned_(owned) { buffer_.reserve(BUFFER_BYTES); }

FdBuffer::~FdBuffer() { close(); }

// write may take only part of the data, so it is repeated for the rest. The first error stays in
// error_ and stops every later write; a write of 0 bytes counts as EIO, since repeating it might
// never end.
bool FdBuffer::writeAll(const char* data, size_t size) {
  while (size > 0 && error_ == 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return error_ == 0;
}

// The buffer is emptied even when the write failed: its bytes are lost, but error_ keeps the
// failure for close and reason.
bool FdBuffer::flushBuffer() {
  bool ok = writeAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

int FdBuffer::overflow(int c) {
  if (c == traits_type::eof()) return flushBuffer() ? 0 : traits_type::eof();
  if (buffer_.size() >= BUFFER_BYTES && !flushBuffer()) return traits_type::eof();
  buffer_.push_back(static_cast<char>(c));
  return error_ == 0 ? c : traits_type::eof();
}

// With 60000 bytes held, 10000 more would pass 65536, so the held ones are written and the new
// ones buffered. A block of 70000 goes straight to the descriptor, but after the flush, which
// keeps the bytes in order.
std::streamsize FdBuffer::xsputn(const char* s, std::streamsize n) {
  size_t size = static_cast<size_t>(n);
  if (buffer_.size() + size > BUFFER_BYTES) {
    if (!flushBuffer()) return 0;
    if (size >= BUFFER_BYTES) return writeAll(s, size) ? n : 0;
  }
  buffer_.insert(buffer_.end(), s, s + size);
  return error_ == 0 ? n : 0;
}

int FdBuffer::sync() { return flushBuffer() ? 0 : -1; }

// A second call does nothing but give the same outcome again. fsync needs the descriptor still
// open, and an error from it or from closing is kept only if none came before.
bool FdBuffer::close(bool syncFirst) {
  if (fd_ < 0) return error_ == 0;
  flushBuffer();
  if (syncFirst && error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (owned_ && ::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_ == 0;
}

std::string FdBuffer::reason() const { return error_ ? std::strerror(error_) : std::string(); }

namespace {

// A new file beside file, made exclusively under a name no one else
// uses ("NAME.XXXXXXXXXXXX.partial"); its descriptor, or -1 with errno.
int openFresh(const std::filesystem::path& file, mode_t mode, std::filesystem::path& fresh) {
  static const char* HEX = "0123456789abcdef";
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) {
      // No random source: the process and a count still give a name no
      // other writer of this process takes.
      static unsigned counter = 0;
      unsigned n = ++counter ^ static_cast<unsigned>(::getpid()) << 8;
      std::memcpy(random, &n, sizeof n);
    }
    std::string suffix = ".";
    for (unsigned char c : random) suffix += {HEX[c >> 4], HEX[c & 15]};
    fresh = file;
    fresh += suffix + ".partial";
    // O_EXCL makes the open fail if the name exists, even as a link, and only that failure leads
    // to another try with a new name. "a.gpx" gives a name like "a.gpx.0f3a9c27be41.partial", in
    // the same folder, so that the later rename stays within one file system.
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// In Whole mode a plain or new file is written under a fresh name and takes its real name only in
// close(), so until then the old content stays in place. Stream mode empties the file and writes
// to it directly. A failed open leaves buffer_ unset and its reason in openProblem_.
OutFile::OutFile(const std::filesystem::path& file, Mode mode) : file_(file) {
  int fd = -1;
  struct stat st;
  // lstat looks at the link itself, where stat would report the file behind it and the link test
  // below would never hold.
  bool there = mode == Whole && ::lstat(file.c_str(), &st) == 0;
  if (mode == Stream) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  } else if (there && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
  } else if (there && S_ISLNK(st.st_mode)) {
    openProblem_ = "it is a link, and no file is written through one";
    return;
  } else if (there && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written to as it is, without waiting for a
    // reader that is not there.
    fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Once open, the descriptor waits again: otherwise a full pipe would give EAGAIN, which
    // writeAll takes as an error.
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    fd = openFresh(file, there ? (st.st_mode & 07777) : 0644, fresh_);
    if (fd < 0) fresh_.clear();
    else if (there) ::fchmod(fd, st.st_mode & 07777);
    sync_ = there;
  }
  if (fd < 0) {
    openProblem_ = std::strerror(errno);
    return;
  }
  buffer_ = std::make_unique<FdBuffer>(fd, true);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

// fresh_ is still set only when close() was not called, for instance after an exception; the
// unfinished file is then removed and the real one left untouched.
OutFile::~OutFile() {
  if (fresh_.empty()) return;
  buffer_->close();
  ::unlink(fresh_.c_str());
}

std::string OutFile::close() {
  if (!buffer_) return openProblem_;
  stream_->flush();
  std::string failed;
  // The data is flushed, synced when an existing file is being replaced, and closed before the
  // rename, so a failed write never replaces the old file.
  if (!buffer_->close(sync_)) failed = buffer_->reason();
  else if (!stream_->good()) failed = "writing failed";
  if (!fresh_.empty()) {
    if (failed.empty() && ::rename(fresh_.c_str(), file_.c_str()) != 0) failed = std::strerror(errno);
    if (!failed.empty()) ::unlink(fresh_.c_str());
    fresh_.clear();
  }
  return failed;
}

std::string writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  return writeWholeFile(
      file, [bytes](std::ostream& o) { o.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

std::string writeWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
  OutFile out(file, OutFile::Whole);
  // When the open failed, write is not called and close() gives the reason. An empty result means
  // success.
  if (out.ok()) write(out.stream());
  return out.close();
}

namespace {

// Both numbers are needed, as an inode number is unique only within its own device.
struct Identity {
  dev_t dev;
  ino_t ino;
  bool operator==(const Identity& o) const { return dev == o.dev && ino == o.ino; }
};

// The plain file f resolves to; none for a missing file, a folder, a
// device, a pipe or a terminal.
std::optional<Identity> identity(const NamedFile& f) {
  struct stat st;
  // stat follows links, so a link to an input is recognised as that input, and a hard link has the
  // same numbers anyway.
  int r = f.fd >= 0 ? ::fstat(f.fd, &st) : ::stat(f.path.c_str(), &st);
  if (r != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::string named(const NamedFile& f) { return f.fd >= 0 ? f.role : f.role + " " + shownPath(f.path); }

}  // namespace

// Gives the message for the first clash found, or an empty string. An output that does not exist
// yet has no identity and is passed over.
std::string outputIsAnInput(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  std::vector<std::pair<Identity, const NamedFile*>> read;
  for (const NamedFile& in : inputs)
    if (std::optional<Identity> id = identity(in)) read.emplace_back(*id, &in);
  for (const NamedFile& out : outputs) {
    std::optional<Identity> id = identity(out);
    if (!id) continue;
    for (const auto& [inId, in] : read)
      if (*id == inId)
        return named(out) + ": is the same file as " + named(*in) + "; an output may not be one of the inputs";
  }
  return "";
}

std::string writeFailureReason(std::ostream& stream) {
  // A stream over another kind of buffer, or over none, gives a null pointer here and so an empty
  // reason.
  auto* fd = dynamic_cast<FdBuffer*>(stream.rdbuf());
  return fd ? fd->reason() : std::string();
}

}  // namespace sim
