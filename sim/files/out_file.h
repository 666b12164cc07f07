// out_file.h - output whose every write is checked: a stream over a file
// descriptor that remembers the first failure and its reason, so that a
// full disk, a closed pipe or /dev/full is reported with the file's name
// and the reason instead of passing for success. Every file the runner
// writes goes through it (--events, replay.json, the report, the alert
// files, --summary, a batch's index, make-points), and so do its standard
// output and error.
//
// A whole file is never written through what stands at its name: it is
// made afresh, exclusively and without following a link, under a name of
// its own beside its target, and renamed over the target once whole. So
// a hard link or a link at the name keeps its other name's bytes, a
// full disk leaves the earlier file as it was, and a file of the user's
// beside it (NAME.partial) is never touched. A device or a pipe at the
// name (/dev/null, /dev/full) is written to as it is: it holds no file.
//
// An output must not be one of the inputs: outputIsAnInput compares the
// files by identity (device and inode, links resolved), not by name.
#ifndef VTALARM_SIM_OUT_FILE_H
#define VTALARM_SIM_OUT_FILE_H

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sim {

class FdBuffer : public std::streambuf {
 public:
  // Writes to fd; the descriptor is closed by close() only when owned.
  FdBuffer(int fd, bool owned);
  ~FdBuffer() override;
  FdBuffer(const FdBuffer&) = delete;
  FdBuffer& operator=(const FdBuffer&) = delete;
  // Writes what is buffered, syncs it to the disk when asked, and closes
  // an owned descriptor; false on any failure so far.
  bool close(bool syncFirst = false);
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

// A file opened for writing through an FdBuffer: Stream writes into the
// file at the name as it goes (created or truncated: --events, which a
// reader may follow as it grows); Whole makes a new file beside it,
// renamed over the name by close() once every byte is written (synced
// first when it replaces a file), and removed when anything failed or
// close() is never reached.
class OutFile {
 public:
  enum Mode { Stream, Whole };
  // Opens the file; check ok() and openProblem().
  explicit OutFile(const std::filesystem::path& file, Mode mode = Stream);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  bool ok() const { return buffer_ != nullptr; }
  std::ostream& stream() { return *stream_; }
  // Writes the rest and closes (and renames); "" when every write
  // succeeded, else the reason.
  std::string close();
  const std::string& openProblem() const { return openProblem_; }

 private:
  std::filesystem::path file_, fresh_;  // fresh_: the new file, while it is one
  bool sync_ = false;
  std::unique_ptr<FdBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  std::string openProblem_;
};

// Writes bytes as the whole of file, through a new file renamed over it
// (OutFile::Whole); "" when every byte is written, else the reason ("No
// space left on device", "Not a directory", "Is a directory").
std::string writeWholeFile(const std::filesystem::path& file, std::string_view bytes);
// The same with the bytes written by write as they are made.
std::string writeWholeFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// A file the command reads or writes, as the user knows it: the option
// that names it ("--points", "--events") and its path; fd >= 0 names an
// open descriptor instead (standard output).
struct NamedFile {
  std::string role;
  std::filesystem::path path;
  int fd = -1;
};

// "ROLE PATH: is the input ROLE PATH; an output may not be one of the
// inputs" for the first output that is the same file as an input (the
// same device and inode once links are resolved: a second name, a hard
// link or a link is no other file); "" when none is. Outputs not there yet,
// and descriptors that are no plain file (a terminal, a pipe), are none.
std::string outputIsAnInput(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// The reason a stream's writes failed, when it writes through an
// FdBuffer; "" when not known.
std::string writeFailureReason(std::ostream& stream);

}  // namespace sim

#endif
