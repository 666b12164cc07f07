// storage_streams.cpp - the C streams of the device's storage: _wfopen and
// the wide stream calls fgetws, fputws and fwprintf.
//
// _wfopen gives an ordinary C library FILE (made with fopencookie over the
// host file, always binary underneath), so binary-mode streams are read and
// positioned with the C library's own fgetc, feof, fseek and fclose. A side
// table keeps what the wide calls need to know of each stream; closing the
// stream removes its entry.
//
// Text mode (no 'b' in the mode), as the platform's C library does it:
//   - reading decodes the system code page, 932, whatever the bytes are: a
//     byte-order mark is not looked for and is read as code page 932 text;
//     a carriage return before a line feed is dropped;
//   - writing converts to code page 932 (a character it lacks becomes "?")
//     and writes each "\n" as "\r\n", whatever the file already holds.
// Only a mode that asks for an encoding (", ccs=UTF-8", ", ccs=UTF-16LE" or
// ", ccs=UNICODE" after the mode letters) reads a UTF-16LE or UTF-8 mark
// (skipped, and it decides) and otherwise takes the encoding asked for;
// such a stream also writes in that encoding, with CR LF.
// Binary mode: fgetws and fputws move UTF-16LE units unchanged.
//
// Each complete line written with fputws or fwprintf is the event `file`
// {path, line}: the canonical device path and the line without its line
// end. Text after the last line feed waits for the rest of its line; a last
// line the stream is closed without ending gives no event.
//
// fgetws decodes a whole line ahead; mixing it with the byte calls (fgetc,
// fseek, ftell) on the same stream reads from after that line.
//
// Cost: a stream opened only for reading has a C library buffer of
// READ_BUFFER_BYTES, filled with one pread at the stream's own position, so
// a byte read is the C library's inline step over that buffer nearly always.
// deviceStreamSeek (what fseek is for the tool, see byte_read.h) moves back
// or forth inside the bytes the buffer holds without dropping it, so a
// reader stepping back a few bytes after reading ahead costs
// neither a system call nor a refill; a seek elsewhere is the C library's
// own and needs no system call either (the position is the stream's).
// fgetws hands out a long line piece by piece from an offset into it, each
// piece costing its own length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "stream_seek.h"
#include "wtext.h"
#include "kernel/storage.h"
#include "kernel/storage_paths.h"

using namespace dev;

namespace {

enum class Encoding { Unknown, Cp932, Utf8, Utf16 };

// The C library's buffer of a stream opened only for reading. It starts on
// a page of its own: the copies out of it run at the speed of aligned
// memory whatever the heap held before it (at an address set by the length
// of the paths allocated first, a 64 KiB copy took up to twice as long).
constexpr size_t READ_BUFFER_BYTES = 64 * 1024;
constexpr std::align_val_t READ_BUFFER_ALIGNMENT{4096};
struct ReadBufferFree {
  void operator()(char* p) const { ::operator delete[](p, READ_BUFFER_ALIGNMENT); }
};

struct Stream {
  int fd = -1;
  // Only-reading streams read with pread at their own position.
  bool positioned = false;
  off64_t position = 0;
  std::u16string devicePath;
  bool text = true;
  bool reading = false;
  bool writing = false;
  Encoding asked = Encoding::Cp932;       // text: the mode's encoding (ccs=), else the code page
  Encoding encoding = Encoding::Unknown;  // text reading: found at the first read
  std::u16string pending;                 // decoded text (from pendingAt on not yet handed out)
  size_t pendingAt = 0;
  std::u16string partialLine;             // written text after the last line feed
  // A stream that only appends: its descriptor is kept at close (below).
  bool appendOnly = false;
  // The C library's buffer of a stream that only reads: given by the
  // stream, since the C library takes the size asked for only with a
  // buffer (it would make its own of 8 KiB), and freed with it.
  std::unique_ptr<char[], ReadBufferFree> readBuffer;
  std::u16string openedAs;                // the name _wfopen was given
  std::u16string mode;                    // and the mode
  uint64_t generation = 0;                // the storage's when it was opened
};

// The descriptor of the last append-only stream closed, kept open: a
// program that opens its log, appends a line and closes it again every
// second (the tool's track log) opens the same name the same way next
// time, and the storage has not changed in between, so the descriptor is
// still the file's and the host need not look the path up and open it
// again. Anything that makes or removes an entry or a folder changes the
// storage's generation and the descriptor is not taken then. Kept by the
// device and closed with it.
struct KeptAppend {
  KeptAppend() = default;
  KeptAppend(const KeptAppend&) = delete;
  KeptAppend& operator=(const KeptAppend&) = delete;
  ~KeptAppend() { drop(); }
  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd = -1;
  std::u16string openedAs, mode, devicePath;
  uint64_t generation = 0;
};

KeptAppend& keptAppend() { return device().state<KeptAppend>(); }

// The kept descriptor for this open, taken out of the keeping; -1 when
// there is none for it.
int takeKeptAppend(const WCHAR* fileName, const WCHAR* mode, std::u16string& devicePath) {
  KeptAppend& k = keptAppend();
  if (k.fd < 0 || k.generation != storage::storageGeneration() || k.openedAs != fileName || k.mode != mode) return -1;
  int fd = k.fd;
  k.fd = -1;
  devicePath = std::move(k.devicePath);
  return fd;
}

// FILE* -> its stream. Global rather than per device: a stream belongs to
// the C library and may outlive a device in a test.
std::map<FILE*, std::unique_ptr<Stream>>& streams() {
  static std::map<FILE*, std::unique_ptr<Stream>> table;
  return table;
}

Stream* streamOf(FILE* f) {
  auto it = streams().find(f);
  return it == streams().end() ? nullptr : it->second.get();
}

// ---- the cookie functions over the host file ----

ssize_t cookieRead(void* cookie, char* buffer, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  for (;;) {
    ssize_t n = s->positioned ? ::pread(s->fd, buffer, size, static_cast<off_t>(s->position))
                              : ::read(s->fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && s->positioned) s->position += n;
    return n;
  }
}

ssize_t cookieWrite(void* cookie, const char* buffer, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(s->fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);  // 0 tells the C library of an error
}

int cookieSeek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<Stream*>(cookie);
  if (s->positioned) {
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : -1;
    if (whence == SEEK_END) {
      struct stat st;
      if (::fstat(s->fd, &st) != 0) return -1;
      base = st.st_size;
    }
    if (base < 0 || (*offset < 0 && -*offset > base)) {
      errno = EINVAL;
      return -1;
    }
    s->position = base + *offset;
    *offset = s->position;
    return 0;
  }
  off_t at = ::lseek(s->fd, static_cast<off_t>(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int cookieClose(void* cookie) {
  auto* s = static_cast<Stream*>(cookie);
  int rc = 0;
  // A stream may outlive its device: the generation tells.
  if (s->appendOnly && hasDevice() && s->generation == storage::storageGeneration()) {
    KeptAppend& k = keptAppend();
    k.drop();
    k.fd = s->fd;
    k.openedAs = std::move(s->openedAs);
    k.mode = std::move(s->mode);
    k.devicePath = std::move(s->devicePath);
    k.generation = s->generation;
  } else {
    rc = ::close(s->fd);
  }
  for (auto it = streams().begin(); it != streams().end(); ++it) {
    if (it->second.get() == s) {
      streams().erase(it);
      break;
    }
  }
  return rc;
}

struct Mode {
  int flags = 0;
  const char* cookieMode = nullptr;
  bool text = true;
  Encoding encoding = Encoding::Cp932;  // ccs=, else the code page
  bool reading = false;
  bool writing = false;
};

// The encoding named after "ccs=" (in any case), or Unknown.
Encoding namedEncoding(std::u16string name) {
  for (char16_t& c : name) c = foldCase(c);
  if (name == u"utf-8") return Encoding::Utf8;
  if (name == u"utf-16le" || name == u"unicode") return Encoding::Utf16;
  return Encoding::Unknown;
}

// "r", "w" or "a", then any of '+', 'b' and 't', then optionally ",", spaces
// and "ccs=" with an encoding (text mode only). Anything else is refused.
bool parseMode(std::u16string mode, Mode& m) {
  size_t comma = mode.find(u',');
  if (comma != std::u16string::npos) {
    size_t at = mode.find_first_not_of(u' ', comma + 1);
    if (at == std::u16string::npos || mode.compare(at, 4, u"ccs=") != 0) return false;
    m.encoding = namedEncoding(mode.substr(at + 4));
    if (m.encoding == Encoding::Unknown) return false;
    mode.erase(comma);
  }
  if (mode.empty()) return false;
  bool plus = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    if (mode[i] == u'+')
      plus = true;
    else if (mode[i] == u'b')
      m.text = false;
    else if (mode[i] != u't')
      return false;
  }
  switch (mode[0]) {
    case u'r':
      m.flags = plus ? O_RDWR : O_RDONLY;
      m.cookieMode = plus ? "r+" : "r";
      break;
    case u'w':
      m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      m.cookieMode = plus ? "w+" : "w";
      break;
    case u'a':
      m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      m.cookieMode = plus ? "a+" : "a";
      break;
    default:
      return false;
  }
  m.reading = mode[0] == u'r' || plus;
  m.writing = mode[0] != u'r' || plus;
  if (comma != std::u16string::npos && !m.text) return false;  // an encoding is for text
  return true;
}

// ---- text-mode reading ----

void findEncoding(FILE* f, Stream& s) {
  s.encoding = s.asked;
  if (s.asked == Encoding::Cp932 || std::ftell(f) != 0) return;
  int b0 = std::fgetc(f), b1 = b0 == EOF ? EOF : std::fgetc(f);
  if (b0 == 0xFF && b1 == 0xFE) {
    s.encoding = Encoding::Utf16;
    return;
  }
  if (b0 == 0xEF && b1 == 0xBB) {
    if (std::fgetc(f) == 0xBF) {
      s.encoding = Encoding::Utf8;
      return;
    }
  }
  std::clearerr(f);
  std::fseek(f, 0, SEEK_SET);
}

// Decodes the next line (with its line feed, if any) into s.pending.
void readLine(FILE* f, Stream& s) {
  if (s.encoding == Encoding::Unknown) findEncoding(f, s);
  std::u16string line;
  if (s.encoding == Encoding::Utf16) {
    for (;;) {
      int lo = std::fgetc(f);
      if (lo == EOF) break;
      int hi = std::fgetc(f);
      if (hi == EOF) break;  // an odd last byte is no unit
      WCHAR c = static_cast<WCHAR>(lo | hi << 8);
      line.push_back(c);
      if (c == u'\n') break;
    }
  } else {
    // A line feed byte is never part of a double-byte character.
    std::string bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) {
      bytes.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    line = s.encoding == Encoding::Utf8 ? wtext::utf16(bytes) : wtext::decodeCp932(bytes);
  }
  if (line.size() >= 2 && line[line.size() - 1] == u'\n' && line[line.size() - 2] == u'\r')
    line.erase(line.size() - 2, 1);
  s.pending += line;
}

// ---- writing ----

// The UTF-8 path of the file last written a line to: a log gets a line at
// a time, each through a stream of its own.
struct LinePath {
  std::u16string devicePath;
  std::string utf8;
};

const std::string& linePath(const std::u16string& devicePath) {
  LinePath& p = device().state<LinePath>();
  if (p.utf8.empty() || p.devicePath != devicePath) {
    p.devicePath = devicePath;
    p.utf8 = utf8(devicePath);
  }
  return p.utf8;
}

void emitLines(Stream& s, std::u16string_view text) {
  for (size_t end; (end = text.find(u'\n')) != std::u16string_view::npos; text.remove_prefix(end + 1)) {
    std::u16string line;
    line.swap(s.partialLine);
    line.append(text.substr(0, end));
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!hasDevice()) continue;
    Json fields = Json::object();  // field by field: a braced list makes a pair for each
    fields["path"] = linePath(s.devicePath);
    fields["line"] = utf8(line);
    device().emit("file", std::move(fields));
  }
  s.partialLine.append(text);
}

// Writes text in the stream's mode; false when the stream refuses it.
bool writeText(FILE* f, std::u16string_view text) {
  Stream* s = streamOf(f);
  if (!s || !s->writing) {
    errno = EBADF;
    return false;
  }
  std::string bytes;
  if (s->text) {
    std::u16string crlf;
    crlf.reserve(text.size() + 8);
    for (WCHAR c : text) {
      if (c == u'\n') crlf.push_back(u'\r');
      crlf.push_back(c);
    }
    if (s->asked == Encoding::Utf8) {
      bytes = wtext::utf8(crlf);
    } else if (s->asked == Encoding::Utf16) {
      for (WCHAR c : crlf) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
      }
    } else {
      bytes = wtext::encodeCp932(crlf);
    }
  } else {
    for (WCHAR c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  emitLines(*s, text);
  return true;
}

}  // namespace

FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode) {
  if (device().shouldFail("_wfopen")) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    errno = ENOENT;
    return nullptr;
  }
  Mode m;
  if (!fileName || !mode || !parseMode(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  auto s = std::make_unique<Stream>();
  s->appendOnly = m.flags == (O_WRONLY | O_CREAT | O_APPEND);
  if (s->appendOnly) {
    s->openedAs = fileName;
    s->mode = mode;
    s->generation = storage::storageGeneration();
    s->fd = takeKeptAppend(fileName, mode, s->devicePath);
  }
  if (s->fd < 0) {
    storage::Resolved r = storage::resolve(fileName);
    if (r.isFolder() || r.parts.empty()) {
      errno = EACCES;
      return nullptr;
    }
    if (!r.exists() && (!(m.flags & O_CREAT) || !r.canCreate() || storage::invalidName(r.parts.back()))) {
      errno = ENOENT;
      return nullptr;
    }
    if (r.exists() && m.writing && !storage::ownCopy(r.host)) {
      errno = EACCES;
      return nullptr;
    }
    s->fd = ::open(r.host.c_str(), m.flags | O_CLOEXEC, 0644);
    if (s->fd < 0) return nullptr;  // errno from the host
    if (!r.exists()) storage::entryMade(r.host);
    s->devicePath = r.devicePath();
  }
  s->text = m.text;
  s->asked = m.encoding;
  s->reading = m.reading;
  s->writing = m.writing;
  s->positioned = !m.writing;
  cookie_io_functions_t io{cookieRead, cookieWrite, cookieSeek, cookieClose};
  FILE* f = fopencookie(s.get(), m.cookieMode, io);
  if (!f) {
    ::close(s->fd);
    return nullptr;
  }
  if (!m.writing) {
    s->readBuffer.reset(static_cast<char*>(::operator new[](READ_BUFFER_BYTES, READ_BUFFER_ALIGNMENT)));
    std::setvbuf(f, s->readBuffer.get(), _IOFBF, READ_BUFFER_BYTES);
  }
  streams()[f] = std::move(s);
  return f;
}

WCHAR* fgetws(WCHAR* buffer, int count, FILE* stream) {
  Stream* s = stream ? streamOf(stream) : nullptr;
  if (!buffer || count <= 0 || !s || !s->reading) {
    errno = EBADF;
    return nullptr;
  }
  size_t room = static_cast<size_t>(count) - 1;
  size_t n = 0;
  if (s->text) {
    if (s->pendingAt == s->pending.size()) {
      s->pending.clear();
      s->pendingAt = 0;
      readLine(stream, *s);
    }
    if (s->pending.empty()) return nullptr;  // end of file
    // The pending text is at most one line: its end is the line's end.
    n = std::min(room, s->pending.size() - s->pendingAt);
    s->pending.copy(buffer, n, s->pendingAt);
    s->pendingAt += n;
  } else {
    while (n < room) {
      int lo = std::fgetc(stream);
      if (lo == EOF) break;
      int hi = std::fgetc(stream);
      if (hi == EOF) break;
      buffer[n++] = static_cast<WCHAR>(lo | hi << 8);
      if (buffer[n - 1] == u'\n') break;
    }
    if (n == 0 && room > 0) return nullptr;
  }
  buffer[n] = 0;
  return buffer;
}

int fputws(const WCHAR* text, FILE* stream) {
  if (!text || !stream) {
    errno = EINVAL;
    return -1;
  }
  return writeText(stream, text) ? 0 : -1;
}

int fwprintf(FILE* stream, const WCHAR* format, ...) {
  if (!stream || !format) {
    errno = EINVAL;
    return -1;
  }
  va_list args;
  va_start(args, format);
  std::u16string text = wtext::formatWide(format, args, 0);
  va_end(args);
  return writeText(stream, text) ? static_cast<int>(text.size()) : -1;
}

int deviceStreamSeek(FILE* stream, long offset, int origin) {
  // Inside the buffer: the public read pointers of the C library's FILE,
  // which its own inline byte read steps. A stream that ever read back
  // bytes given back with ungetc (a save area) is left to the C library.
  Stream* s = stream && origin == SEEK_CUR ? streamOf(stream) : nullptr;
  if (s && s->positioned && !stream->_IO_save_base && stream->_IO_read_ptr) {
    ptrdiff_t behind = stream->_IO_read_ptr - stream->_IO_read_base;
    ptrdiff_t ahead = stream->_IO_read_end - stream->_IO_read_ptr;
    if (offset >= -behind && offset <= ahead) {
      stream->_IO_read_ptr += offset;
      stream->_flags &= ~_IO_EOF_SEEN;  // as a seek does
      return 0;
    }
  }
  return std::fseek(stream, offset, origin);
}

size_t dev::openStreams() { return streams().size(); }
