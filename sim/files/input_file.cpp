// input_file.cpp - bounded, non-blocking reads of the user's files.
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "files/shown_text.h"

namespace sim {

namespace {

constexpr size_t READ_CHUNK_BYTES = 1 << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string sizeText(uint64_t bytes) {
  if (bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The file opened for reading once it has passed the checks every read
// needs; its size in size.
Descriptor openInputFile(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what,
                         uint64_t& size) {
  auto failed = [&](const std::string& problem) { return InputFileError(shownPath(file), problem); };
  // Without blocking: a pipe with no writer would hold the open itself,
  // and a file that looks plain but never ends would hold the read.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) throw failed(std::string("cannot be read: ") + std::strerror(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw failed(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw failed("not a file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    throw failed("larger than the " + sizeText(maxBytes) + " a " + what + " may have");
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

}  // namespace

CheckedInputFile checkInputFile(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what,
                                size_t headBytes) {
  CheckedInputFile checked;
  Descriptor fd = openInputFile(file, maxBytes, what, checked.size);
  // The file that was opened, wherever its name's links led.
  std::error_code ec;
  checked.resolved = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd.get()), ec);
  if (ec || !checked.resolved.is_absolute()) checked.resolved = std::filesystem::canonical(file, ec);
  if (ec) throw InputFileError(shownPath(file), "cannot be read: " + ec.message());
  checked.head.resize(static_cast<size_t>(std::min<uint64_t>(headBytes, checked.size)));
  size_t got = 0;
  while (got < checked.head.size()) {
    ssize_t n = ::read(fd.get(), checked.head.data() + got, checked.head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputFileError(shownPath(file), std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  checked.head.resize(got);
  return checked;
}

void readInputFilePieces(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what,
                         const std::function<void(uint64_t size)>& sized,
                         const std::function<void(const char* data, size_t n)>& piece) {
  std::string shown = shownPath(file);
  auto failed = [&](const std::string& problem) { return InputFileError(shown, problem); };
  uint64_t size = 0;
  Descriptor fd = openInputFile(file, maxBytes, what, size);
  if (sized) sized(size);
  // Read into as it is: filling it first would cost more than a small file's read.
  std::unique_ptr<char[]> buffer(new char[READ_CHUNK_BYTES]);
  uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer.get(), READ_CHUNK_BYTES);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) throw failed("cannot be read: it would wait for more (not a file)");
      throw failed(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (total > maxBytes) throw failed("larger than the " + sizeText(maxBytes) + " a " + what + " may have");
    piece(buffer.get(), static_cast<size_t>(n));
  }
}

std::string readInputFile(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what) {
  std::string bytes;
  // Room for the whole file and the one byte more that finds its end, so
  // that a file that keeps its size is read without growing the buffer.
  readInputFilePieces(
      file, maxBytes, what, [&](uint64_t size) { bytes.reserve(static_cast<size_t>(size) + 1); },
      [&](const char* data, size_t n) { bytes.append(data, n); });
  return bytes;
}

bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path f = std::filesystem::canonical(file, ec);
  if (ec) return false;
  std::filesystem::path d = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi)
    if (fi == f.end() || *fi != *di) return false;
  return true;
}

}  // namespace sim
