// track_files.cpp - choosing the reader for a track file by what it holds,
// not by its name: GPX and CSV go to the runner's own readers; NMEA 0183
// logs, KML, TCX and FIT are converted to GPX by gpsbabel and read as GPX;
// a gzip-compressed file is read through zlib as what it holds; a KMZ
// (a ZIP archive) gives its KML file (as the place readers take it). Anything else is refused with the
// kind it is.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/gpsbabel.h"
#include "files/input_file.h"
#include "files/shown_text.h"
#include "files/file_kind.h"
#include "points/waypoints.h"
#include "track/track_reader.h"

namespace sim {

namespace {

// What is looked at to tell a file's kind.
constexpr size_t HEAD_BYTES = 4096;

// Text whose first character (past blanks and a UTF-8 byte order mark) is
// '<': markup, read as GPX unless it is a kind converted, so that a file
// of another XML kind is named by its document element.
bool startsAsMarkup(const std::string& head) {
  size_t start = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t first = head.find_first_not_of(" \t\r\n", start);
  return first != std::string::npos && head[first] == '<';
}

bool readAsGpx(const std::string& kind, const std::string& head) {
  return kind == "a GPX file" || kind == "UTF-16 text" || kind == "an XML file" ||
         (kind == "binary data of no kind known here" && startsAsMarkup(head));
}

const char* TRACK_KINDS = "a track is GPX, CSV, NMEA 0183, KML/KMZ, TCX or FIT, each of them also gzip-compressed";

struct HeadRead {};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The formats gpsbabel reads for us, by the kind's text.
struct Converted {
  const char* kind;
  const char* format;
};
constexpr Converted CONVERTED[] = {
    {"an NMEA 0183 log", "nmea"}, {"a KML file", "kml"}, {"a TCX file", "gtrnctr"}, {"a FIT file", "garmin_fit"}};

const Converted* convertedKind(const std::string& kind) {
  for (const Converted& c : CONVERTED)
    if (kind == c.kind) return &c;
  return nullptr;
}

std::string kindText(const std::optional<FileKind>& kind) {
  return kind ? kind->text : "binary data of no kind known here";
}

TrackError notATrack(const std::string& name, const std::string& what) {
  return TrackError(name + ": this is " + what + ", not a track: " + TRACK_KINDS);
}

// The file's first bytes, with the checks of any read of it.
std::string fileHead(const std::filesystem::path& file) {
  std::string head;
  try {
    readInputFilePieces(file, MAX_TRACK_BYTES, "track", nullptr, [&](const char* data, size_t n) {
      head.append(data, std::min(n, HEAD_BYTES - head.size()));
      if (head.size() >= HEAD_BYTES) throw HeadRead();
    });
  } catch (const HeadRead&) {
  } catch (const InputFileError& e) {
    throw TrackError(e.what());
  }
  return head;
}

// The content of a gzip-compressed file, in pieces; stops (by what the
// sink throws) whenever the sink wants. Throws TrackError for a broken
// file or one that holds more than MAX_TRACK_BYTES.
void gunzipPieces(const std::filesystem::path& file, const std::string& name, const PieceSink& sink) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&z, [](z_stream* s) { inflateEnd(s); });
  std::vector<unsigned char> out(1 << 16);
  uint64_t total = 0;
  bool ended = false;
  try {
    readInputFilePieces(file, MAX_TRACK_BYTES, "track", nullptr, [&](const char* data, size_t n) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      z.avail_in = static_cast<uInt>(n);
      while (z.avail_in > 0) {
        if (ended) {  // another member follows
          inflateReset(&z);
          ended = false;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
          throw TrackError(name + ": the gzip-compressed data is broken (" + (z.msg ? z.msg : "zlib error") + ")");
        size_t made = out.size() - z.avail_out;
        total += made;
        if (total > MAX_TRACK_BYTES)
          throw TrackError(name + ": holds more than the " + std::to_string(MAX_TRACK_BYTES) +
                           " bytes a track may have once decompressed");
        if (made) sink(reinterpret_cast<const char*>(out.data()), made);
        if (r == Z_STREAM_END) ended = true;
        else if (r == Z_BUF_ERROR && made == 0) break;
      }
    });
  } catch (const InputFileError& e) {
    throw TrackError(e.what());
  }
  if (!ended) throw TrackError(name + ": the gzip-compressed data ends too early (the file may have been cut off)");
}

std::string gunzippedHead(const std::filesystem::path& file, const std::string& name) {
  std::string head;
  try {
    gunzipPieces(file, name, [&](const char* data, size_t n) {
      head.append(data, std::min(n, HEAD_BYTES - head.size()));
      if (head.size() >= HEAD_BYTES) throw HeadRead();
    });
  } catch (const HeadRead&) {
  }
  return head;
}

// An anonymous file in memory holding what pieces makes, for gpsbabel to
// read as its own descriptor.
int memoryFile(const std::string& name, const TrackPieces& pieces) {
  int fd = ::memfd_create("track", MFD_CLOEXEC);
  if (fd < 0) throw TrackError(name + ": cannot make room for its content: " + std::strerror(errno));
  Descriptor guard(fd);
  pieces([&](const char* data, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw TrackError(name + ": cannot make room for its content: " + std::strerror(errno));
      data += w;
      n -= static_cast<size_t>(w);
    }
  });
  if (::lseek(fd, 0, SEEK_SET) != 0) throw TrackError(name + ": cannot read back its content");
  int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the guard closes the first
  if (kept < 0) throw TrackError(name + ": cannot make room for its content: " + std::strerror(errno));
  return kept;
}

// The GPX a conversion makes, read once as it is made.
Track readConvertedGpx(const std::string& name, const std::string& kind, const GpsbabelRun& run,
                       const TrackReadOptions& options) {
  std::string shown = name + " (" + kind.substr(kind.find(' ') + 1) + ", converted to GPX)";
  std::string said;
  TrackPieces pieces = [&](const PieceSink& sink) {
    try {
      said = runGpsbabel(run, sink);
    } catch (const GpsbabelError& e) {
      throw TrackError(name + ": this is " + kind + ", and " + e.what());
    }
  };
  try {
    Track track = streamGpxTrack(pieces, shown, options);
    track.file = name;
    return track;
  } catch (const TrackTooLongError&) {
    throw;
  } catch (const TrackError& e) {
    // What gpsbabel said may be why: the points it dropped.
    std::string message = e.what();
    if (!said.empty()) message += " (gpsbabel said: " + said + ")";
    if (!options.untimedHint.empty() && said.find("date") != std::string::npos) message += "; " + options.untimedHint;
    throw TrackError(message);
  }
}

// The options for a converted file: an NMEA log without --date is told
// what it lacks when its points come without times.
TrackReadOptions convertedOptions(const Converted& c, const TrackReadOptions& options) {
  TrackReadOptions o = options;
  if (std::strcmp(c.format, "nmea") == 0 && !options.date && !options.speedKmh)
    o.untimedHint = "an NMEA log of GGA sentences alone gives times of day without their date: give the day (UTC) "
                    "with " + options.names.with(TrackOption::Date, "YYYY-MM-DD");
  return o;
}

GpsbabelRun conversion(const Converted& c, const std::filesystem::path& file, const TrackReadOptions& options) {
  GpsbabelRun run;
  run.data = {"-t", "-r"};
  run.inputFormat = c.format;
  // A log of GGA sentences alone has times of day without their date.
  if (std::strcmp(c.format, "nmea") == 0 && options.date) {
    std::string day = *options.date;  // YYYY-MM-DD, which gpsbabel takes as YYYYMMDD
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    run.inputFormat += ",date=" + day;
  }
  run.file = file;
  return run;
}

// The KML file of a KMZ archive (doc.kml, else its first .kml), in a
// memory file.
int kmlOfArchive(const std::filesystem::path& file, const std::string& name) {
  std::string bytes;
  try {
    bytes = readInputFile(file, MAX_TRACK_BYTES, "track");
  } catch (const InputFileError& e) {
    throw TrackError(e.what());
  }
  std::string entry, problem;
  std::optional<std::string> kml = kmlOfKmz(bytes, &entry, &problem);
  if (!kml) throw TrackError(name + ": " + problem + ", not a track: " + TRACK_KINDS);
  bytes.clear();
  bytes.shrink_to_fit();
  return memoryFile(name, [&](const PieceSink& sink) { sink(kml->data(), kml->size()); });
}

}  // namespace

Track readTrackFile(const std::filesystem::path& file, const TrackReadOptions& options) {
  std::string name = shownPath(file);
  std::string head = fileHead(file);
  std::optional<FileKind> kind = recognisedFileKind(head);
  std::string k = kindText(kind);
  if (readAsGpx(k, head)) {
    // A GPX file is read once and never held whole.
    return streamGpxTrackFile(file, name, options);
  }
  if (k == "a CSV file" || k == "a text file") {
    std::string text;
    try {
      text = readInputFile(file, MAX_TRACK_BYTES, "track");
    } catch (const InputFileError& e) {
      throw TrackError(e.what());
    }
    return parseCsvTrack(text, name, options);
  }
  if (const Converted* c = convertedKind(k))
    return readConvertedGpx(name, k, conversion(*c, file, options), convertedOptions(*c, options));
  if (k == "a ZIP archive") {
    Descriptor kml(kmlOfArchive(file, name));
    GpsbabelRun run = conversion(CONVERTED[1], file, options);
    run.inputFd = kml.get();
    return readConvertedGpx(name, "a KMZ file (KML in a ZIP archive)", run, options);
  }
  if (k == "a gzip-compressed file") {
    std::string innerHead = gunzippedHead(file, name);
    std::string ik = kindText(recognisedFileKind(innerHead));
    TrackPieces pieces = [&](const PieceSink& sink) { gunzipPieces(file, name, sink); };
    if (readAsGpx(ik, innerHead)) return streamGpxTrack(pieces, name, options);
    if (ik == "a CSV file" || ik == "a text file") {
      std::string text;
      pieces([&](const char* data, size_t n) { text.append(data, n); });
      return parseCsvTrack(text, name, options);
    }
    if (const Converted* c = convertedKind(ik)) {
      Descriptor content(memoryFile(name, pieces));
      GpsbabelRun run = conversion(*c, file, options);
      run.inputFd = content.get();
      return readConvertedGpx(name, "a gzip-compressed " + ik.substr(ik.find(' ') + 1), run, convertedOptions(*c, options));
    }
    throw notATrack(name, "a gzip-compressed file holding " + ik);
  }
  throw notATrack(name, k);
}

}  // namespace sim
