// out_file.h - output whose every write is checked: a stream over a file
// descriptor that remembers the first failure and its reason, so that a
// full disk, a closed pipe or /dev/full is reported with the file's name
// and the reason instead of passing for success. Every file the runner
// writes goes through it (--events, replay.json, the report, the alert
// files, --summary, a batch's index, make-points), and so do its standard
// output and error.
#ifndef VTALARM_SIM_OUT_FILE_H
#define VTALARM_SIM_OUT_FILE_H

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class FdBuffer : public std::streambuf {
 public:
  // Writes to fd; the descriptor is closed by close() only when owned.
  FdBuffer(int fd, bool owned);
  ~FdBuffer() override;
  FdBuffer(const FdBuffer&) = delete;
  FdBuffer& operator=(const FdBuffer&) = delete;
  // Writes what is buffered and closes an owned descriptor; false on any
  // failure so far.
  bool close();
  bool failed() const { return error_ != 0; }
  // The first failure's reason ("No space left on device"), or "".
  std::string reason() const;

 protected:
  int overflow(int c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool flushBuffer();
  bool writeAll(const char* data, size_t size);
  int fd_;
  bool owned_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// A file opened for writing (created or truncated) through an FdBuffer.
class OutFile {
 public:
  // Opens the file; check ok() and problem().
  explicit OutFile(const std::filesystem::path& file);
  bool ok() const { return buffer_ != nullptr; }
  std::ostream& stream() { return *stream_; }
  // Writes the rest and closes; "" when every write succeeded, else the
  // reason.
  std::string close();
  const std::string& openProblem() const { return openProblem_; }

 private:
  std::unique_ptr<FdBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  std::string openProblem_;
};

// Writes bytes as the whole of file (created or truncated); "" when every
// byte is written, else the reason ("No space left on device", "Not a
// directory").
std::string writeWholeFile(const std::filesystem::path& file, std::string_view bytes);
// The same with the bytes written by write as they are made.
std::string writeWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// The same through FILE.partial, renamed to file once whole: a reader never
// sees half a file, and a failed write leaves an earlier file as it was
// (the partial is removed).
std::string replaceWholeFile(const std::filesystem::path& file, std::string_view bytes);
// The same with the bytes written by write as they are made.
std::string replaceWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// The reason a stream's writes failed, when it writes through an
// FdBuffer; "" when not known.
std::string writeFailureReason(std::ostream& stream);

}  // namespace sim

#endif
