// track_gpx.cpp - the GPX track reader: <gpx>/<trk>/<trkseg>/<trkpt lat
// lon> with <time>, as described in track_reader.h. The file is read as a
// stream of tags (expat), so what the reader holds is the points it found,
// never a tree of the whole document: a ten-hour track at a point a second
// would take ten times the file's size as a tree. A file is read in pieces
// too and never held whole, its problems included: a message needs only the
// line (the parser counts them), the file's first bytes (to name what it
// is) and whether anything but blanks follows the fault.
//
// What counts is as in a document tree: the document element must be
// <gpx>; <trk> elements directly inside it, <trkseg> directly inside those,
// <trkpt> directly inside those; a point's time is the first text of its
// first <time> child (text that is only blanks does not count). Elements
// are named in messages with the line they start on. A problem of a point
// is told only once the whole file has proved to be well-formed XML, so a
// broken file is always named as broken first.
//
// The bytes are read as ISO-8859-1, in which every byte is a character, and
// names and values are turned back into the file's own bytes for messages:
// a track's positions and times are ASCII, and whatever a receiver wrote
// in its names (UTF-8 or Shift_JIS alike) does not stop it. Element names
// are ISO-8859-1 names then: one with letters of other scripts is not
// well-formed. A file that starts with a UTF-16 byte order mark is read as
// UTF-16.
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "files/input_file.h"
#include "files/text_fields.h"
#include "points/file_kind.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

// The text is handed to the parser in pieces of this size.
constexpr size_t PARSE_PIECE_BYTES = 1 << 16;
// What is kept of the file's first bytes, to name what it is in a message.
constexpr size_t HEAD_BYTES = 4096;

// Blanks before an XML declaration (which must otherwise come first) and a
// UTF-8 byte order mark are passed over.
size_t skippedAtStart(std::string_view text) {
  size_t skipped = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  return std::min(text.size(), std::max(skipped, text.find_first_not_of(" \t\r\n", skipped)));
}

// What an open element is to the reader.
enum class Open : char { Gpx, Trk, TrkName, Trkseg, Trkpt, Rte, Rtept, Time, Other };

class GpxReader {
 public:
  // The file's bytes go to more(), from its first, then finish().
  GpxReader(Track& track, const TrackReadOptions& options) : track_(track), collector_(track), options_(options) {
    collector_.setWindow(options.fromLocalMs, options.toLocalMs);
    collector_.setDrivesOnly(options.drivesOnly);
  }
  ~GpxReader() {
    if (parser_) XML_ParserFree(parser_);
  }
  GpxReader(const GpxReader&) = delete;
  GpxReader& operator=(const GpxReader&) = delete;

  void more(const char* data, size_t n) {
    noteBytes(data, n);
    if (!parser_) {
      // The parser starts past the blanks and byte order mark it is not to
      // see, once it is known where they end.
      start_.append(data, n);
      size_t skipped = skippedAtStart(start_);
      if (skipped == start_.size() || start_.size() < std::max<size_t>(skipped + 2, 3)) return;
      startParser(skipped);
      return;
    }
    parsePiece(data, n, false);
  }

  void finish() {
    if (!parser_) startParser(skippedAtStart(start_));
    parsePiece(nullptr, 0, true);
    end(!error_);
  }

 private:
  static bool isBom16(const char* two) {
    return (two[0] == '\xFF' && two[1] == '\xFE') || (two[0] == '\xFE' && two[1] == '\xFF');
  }

  void startParser(size_t skipped) {
    skipped_ = skipped;
    skippedLines_ = static_cast<int>(std::count(start_.begin(), start_.begin() + static_cast<ptrdiff_t>(skipped), '\n'));
    createParser(start_.size() >= skipped + 2 && isBom16(start_.data() + skipped));
    std::string first;
    first.swap(start_);
    parsePiece(first.data() + skipped, first.size() - skipped, false);
  }

  void parsePiece(const char* data, size_t n, bool last) {
    if (error_) return;  // the rest is only looked at (noteBytes)
    for (size_t at = 0;;) {
      size_t k = std::min(PARSE_PIECE_BYTES, n - at);
      bool final = last && at + k == n;
      if (XML_Parse(parser_, data ? data + at : nullptr, static_cast<int>(k), final) != XML_STATUS_OK) {
        if (failure_) std::rethrow_exception(failure_);
        error_ = XML_GetErrorCode(parser_);
        errorOffset_ = static_cast<int64_t>(XML_GetCurrentByteIndex(parser_)) + static_cast<int64_t>(skipped_);
        errorLine_ = lineNow();
        return;
      }
      at += k;
      if (at >= n) break;
    }
  }

  // What a message about the text needs of all of it.
  void noteBytes(const char* data, size_t n) {
    if (head_.size() < HEAD_BYTES) head_.append(data, std::min(n, HEAD_BYTES - head_.size()));
    for (size_t i = n; i > 0; --i)
      if (data[i - 1] != ' ' && data[i - 1] != '\t' && data[i - 1] != '\r' && data[i - 1] != '\n') {
        lastNonBlank_ = static_cast<int64_t>(size_ + i - 1);
        break;
      }
    newlines_ += static_cast<int64_t>(std::count(data, data + n, '\n'));
    lastIsNewline_ = n ? data[n - 1] == '\n' : lastIsNewline_;
    size_ += n;
  }

  void createParser(bool bom16) {
    XML_Parser parser = XML_ParserCreate(bom16 ? nullptr : "ISO-8859-1");
    if (!parser) throw std::bad_alloc();
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &GpxReader::onStart, &GpxReader::onEnd);
    XML_SetCharacterDataHandler(parser, &GpxReader::onText);
    XML_SetCommentHandler(parser, [](void* self, const XML_Char*) { static_cast<GpxReader*>(self)->endRun(); });
    XML_SetProcessingInstructionHandler(
        parser, [](void* self, const XML_Char*, const XML_Char*) { static_cast<GpxReader*>(self)->endRun(); });
    XML_SetCdataSectionHandler(
        parser, [](void* self) { static_cast<GpxReader*>(self)->endRun(); },
        [](void* self) { static_cast<GpxReader*>(self)->endRun(); });
  }

  void end(bool ok) {
    XML_ParserFree(parser_);
    parser_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
    if (!ok) {
      XmlProblem problem = xmlProblemOf(*error_, rootSeen_);
      int64_t offset = errorOffset_;
      int line = errorLine_;
      // At the end of the text, as the problem texts tell a cut-off file.
      if (*error_ == XML_ERROR_NO_ELEMENTS || *error_ == XML_ERROR_UNCLOSED_TOKEN || *error_ == XML_ERROR_PARTIAL_CHAR) {
        offset = static_cast<int64_t>(size_) - 1;
        line = 1 + static_cast<int>(newlines_ - (lastIsNewline_ ? 1 : 0));
      }
      if (problem == XmlProblem::NoElement || size_ == 0) line = 1;
      bool atEnd = offset >= 0 && (static_cast<uint64_t>(offset) + 1 >= size_ || lastNonBlank_ <= offset);
      throw TrackError(track_.file + ":" + std::to_string(line) + ": " + xmlProblemText(problem, atEnd, head_));
    }
    if (problem_ && tooLong_) throw TrackTooLongError(*problem_);
    if (problem_) throw TrackError(*problem_);
    if (survey_) return;
    // Points without times are driven at a speed when the file has no
    // point with a time: a track's first, a route's if no track has any.
    if (!track_.points.empty()) {
      if (options_.speedKmh)
        throw TrackError(track_.file + ": the track gives its own times; --speed-kmh is for routes and tracks "
                         "without times");
      track_.untimedSkipped = untimedTrack_.size() + route_.size();
    } else {
      const std::vector<UntimedPoint>& driven = untimedTrack_.empty() ? route_ : untimedTrack_;
      if (!driven.empty() && !options_.speedKmh) {
        const UntimedPoint& u = driven.front();
        throw TrackError(at(u.line) + ": " + (untimedTrack_.empty() ? "<rtept>: the file holds a route, no track: a route"
                                                                     : "<trkpt> has no <time>: the track") +
                         " has no times; " +
                         (options_.untimedHint.empty() ? "give --speed-kmh N to drive it at N km/h"
                                                       : options_.untimedHint));
      }
      for (const UntimedPoint& u : driven) {
        std::string where = at(u.line) + (untimedTrack_.empty() ? ": <rtept>" : ": <trkpt>");
        collector_.addAtSpeed(where, u.line, u.lon, u.lat, degreesText(u.lon), degreesText(u.lat), u.segment,
                              *options_.speedKmh);
      }
    }
    collector_.finish("no <trk>/<trkseg>/<trkpt> element in the file (waypoints are not tracks)");
  }

  static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<GpxReader*>(self)->guarded([&](GpxReader& r) { r.start(name, attributes); });
  }
  static void onEnd(void* self, const XML_Char*) {
    static_cast<GpxReader*>(self)->guarded([&](GpxReader& r) { r.endElement(); });
  }
  static void onText(void* self, const XML_Char* text, int n) {
    static_cast<GpxReader*>(self)->guarded([&](GpxReader& r) { r.textPiece(text, n); });
  }

  // No exception may cross the parser: a problem of the track is kept for
  // the end, any other stops the parse and is thrown then.
  template <class F>
  void guarded(F f) {
    if (failure_) return;
    try {
      f(*this);
    } catch (const TrackTooLongError& e) {
      if (!problem_) problem_ = e.what(), tooLong_ = true;
    } catch (const TrackError& e) {
      if (!problem_) problem_ = e.what();
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_, XML_FALSE);
    }
  }

  std::string at(int line) const { return track_.file + ":" + std::to_string(line); }
  // The parser counts lines of what it reads, which starts past the blanks skipped.
  int lineNow() { return static_cast<int>(XML_GetCurrentLineNumber(parser_)) + skippedLines_; }

  void start(const char* name, const char** attributes) {
    endRun();
    Open parent = open_.empty() ? Open::Other : open_.back();
    Open kind = Open::Other;
    if (!rootSeen_) {
      rootSeen_ = true;
      if (xmlNamed(name, "gpx")) kind = Open::Gpx;
      else if (!problem_)
        problem_ = at(lineNow()) + ": expected the document element <gpx>, found <" + xmlFileBytes(name) + ">";
    } else if (parent == Open::Gpx && xmlNamed(name, "trk")) {
      kind = Open::Trk;
      trkTimes_ = TrkTimes::Unknown;
      ++trkNumber_;
      if (survey_) survey_->push_back(GpxTrk{trkNumber_, "", 0, 0, 0});
    } else if (parent == Open::Trk && xmlNamed(name, "name") && survey_ && survey_->back().name.empty()) {
      kind = Open::TrkName;
    } else if (parent == Open::Trk && xmlNamed(name, "trkseg")) {
      kind = Open::Trkseg;
      segmentHasPoints_ = false;
    } else if (parent == Open::Trkseg && xmlNamed(name, "trkpt")) {
      kind = Open::Trkpt;
      startPoint(name, attributes);
    } else if (parent == Open::Gpx && xmlNamed(name, "rte")) {
      kind = Open::Rte;
      ++routeSegment_;
    } else if (parent == Open::Rte && xmlNamed(name, "rtept")) {
      kind = Open::Rtept;
      startPoint(name, attributes);
    } else if ((parent == Open::Trkpt || parent == Open::Rtept) && xmlNamed(name, "time") && !point_.timeSeen) {
      kind = Open::Time;
      point_.timeSeen = true;
      point_.timeLine = lineNow();
      point_.timeName = xmlFileBytes(name);
    }
    open_.push_back(kind);
  }

  void endElement() {
    endRun();
    Open kind = open_.back();
    open_.pop_back();
    if (kind == Open::Trkpt) endPoint();
    else if (kind == Open::Rtept) endRoutePoint();
    else if (kind == Open::Trkseg && segmentHasPoints_) ++segment_;
  }

  void textPiece(const char* text, int n) {
    if (!open_.empty() && open_.back() == Open::TrkName && survey_->back().name.size() < 200) {
      survey_->back().name += xmlFileBytes(text, static_cast<size_t>(n));
      return;
    }
    if (open_.empty() || open_.back() != Open::Time || point_.timeTaken) return;
    run_.append(text, static_cast<size_t>(n));
  }

  // A run of text ends at any markup; the first that is not only blanks
  // inside the point's <time> is its time.
  void endRun() {
    if (run_.empty()) return;
    if (!point_.timeTaken && run_.find_first_not_of(" \t\r\n") != std::string::npos) {
      point_.timeText = trimmed(xmlFileBytes(run_.data(), run_.size()));
      point_.timeTaken = true;
    }
    run_.clear();
  }

  struct Point {
    int line = 0;
    std::string name, lat, lon;
    bool hasLat = false, hasLon = false;
    bool timeSeen = false, timeTaken = false;
    int timeLine = 0;
    std::string timeName, timeText;
  };

  void startPoint(const char* name, const char** attributes) {
    point_ = Point{};
    point_.line = lineNow();
    point_.name = xmlFileBytes(name);
    // The first of an attribute written twice counts (the parser refuses
    // the file anyway).
    for (const char** a = attributes; a[0]; a += 2) {
      if (std::strcmp(a[0], "lat") == 0 && !point_.hasLat) point_.lat = trimmed(xmlFileBytes(a[1])), point_.hasLat = true;
      if (std::strcmp(a[0], "lon") == 0 && !point_.hasLon) point_.lon = trimmed(xmlFileBytes(a[1])), point_.hasLon = true;
    }
  }

  void endPoint() {
    if (problem_) return;
    const Point& p = point_;
    if (survey_) {
      GpxTrk& trk = survey_->back();
      std::optional<TrackTime> t = p.timeSeen ? parseIsoDateTime(p.timeText) : std::nullopt;
      if (t) {
        int64_t ms = deviceLocalMs(*t, UnzonedTime::Utc);
        if (trk.points == 0 || ms < trk.firstLocalMs) trk.firstLocalMs = ms;
        if (trk.points == 0 || ms > trk.lastLocalMs) trk.lastLocalMs = ms;
        ++trk.points;
      }
      return;
    }
    if (options_.onlyTrk && trkNumber_ != options_.onlyTrk) return;
    std::string where = at(p.line) + ": <" + p.name + ">";
    if (!p.hasLat || !p.hasLon) throw TrackError(where + " needs both attributes lat and lon (decimal degrees)");
    std::optional<int64_t> lat = degreesArcMs(p.lat), lon = degreesArcMs(p.lon);
    if (!lat) throw TrackError(where + ": expected decimal degrees for lat, got \"" + p.lat + "\"");
    if (!lon) throw TrackError(where + ": expected decimal degrees for lon, got \"" + p.lon + "\"");
    // A track without times is kept aside, to be driven at a speed; in a
    // track with times every point needs its own.
    if (!p.timeSeen) {
      if (trkTimes_ == TrkTimes::Timed)
        throw TrackError(where + " has no <time>: a replay needs the time of every point of a track with times");
      trkTimes_ = TrkTimes::Untimed;
      keepUntimed(untimedTrack_, where, p.line, *lon, *lat, segment_);
      segmentHasPoints_ = true;
      return;
    }
    if (trkTimes_ == TrkTimes::Untimed)
      throw TrackError(where + " has a <time>, the points of its track before it have none");
    trkTimes_ = TrkTimes::Timed;
    std::optional<TrackTime> t = parseIsoDateTime(p.timeText);
    if (!t)
      throw TrackError(at(p.timeLine) + ": <" + p.timeName + ">: expected a date-time like \"2009-12-18T01:30:05Z\", got \"" +
                       p.timeText + "\"");
    collector_.add(where, p.line, deviceLocalMs(*t, UnzonedTime::Utc), true, *lon, *lat, p.lon, p.lat, segment_, p.timeText);
    segmentHasPoints_ = true;
  }

  // A route's point, kept until the file has proved to hold no track.
  void endRoutePoint() {
    if (problem_) return;
    const Point& p = point_;
    std::string where = at(p.line) + ": <" + p.name + ">";
    if (!p.hasLat || !p.hasLon) throw TrackError(where + " needs both attributes lat and lon (decimal degrees)");
    std::optional<int64_t> lat = degreesArcMs(p.lat), lon = degreesArcMs(p.lon);
    if (!lat) throw TrackError(where + ": expected decimal degrees for lat, got \"" + p.lat + "\"");
    if (!lon) throw TrackError(where + ": expected decimal degrees for lon, got \"" + p.lon + "\"");
    keepUntimed(route_, where, p.line, *lon, *lat, routeSegment_);
  }

  // A point without a time, kept small: a track of them may be long.
  struct UntimedPoint {
    int line;
    int segment;
    int32_t lon, lat;
  };
  static void keepUntimed(std::vector<UntimedPoint>& into, const std::string& where, int line, int64_t lon, int64_t lat,
                          int segment) {
    if (into.size() >= MAX_TRACK_POINTS)
      throw TrackError(where + ": more than " + std::to_string(MAX_TRACK_POINTS) + " points, more than a replay plays");
    auto clamped = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    into.push_back({line, segment, clamped(lon), clamped(lat)});
  }
  static std::string degreesText(int64_t arcMs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(arcMs) / ARC_MS_PER_DEGREE);
    return text;
  }

  enum class TrkTimes { Unknown, Timed, Untimed };

  Track& track_;
  std::string start_;        // the first bytes, until the parser starts
  size_t skipped_ = 0;       // bytes before what the parser reads
  int skippedLines_ = 0;     // line ends among them
  std::string head_;         // the first HEAD_BYTES, which tell what the file is
  uint64_t size_ = 0;        // bytes so far
  int64_t lastNonBlank_ = -1;
  int64_t newlines_ = 0;
  bool lastIsNewline_ = false;
  std::optional<XML_Error> error_;  // the parser's, which stops it
  int64_t errorOffset_ = 0;
  int errorLine_ = 0;
  TrackCollector collector_;
  const TrackReadOptions& options_;
  std::vector<UntimedPoint> untimedTrack_, route_;
  TrkTimes trkTimes_ = TrkTimes::Unknown;
  int trkNumber_ = 0;
  bool tooLong_ = false;  // the problem is a log too long for a drive
  std::vector<GpxTrk>* survey_ = nullptr;  // set: only the <trk>s are told, no point is kept

 public:
  void surveyInto(std::vector<GpxTrk>& trks) { survey_ = &trks; }

 private:
  int routeSegment_ = 0;
  XML_Parser parser_ = nullptr;
  std::vector<Open> open_;
  bool rootSeen_ = false;
  int segment_ = 0;
  bool segmentHasPoints_ = false;
  Point point_;
  std::string run_;
  std::optional<std::string> problem_;
  std::exception_ptr failure_;
};

}  // namespace

Track parseGpxTrack(const std::string& text, const std::string& name, const TrackReadOptions& options) {
  return streamGpxTrack([&](const PieceSink& sink) { sink(text.data(), text.size()); }, name, options);
}

Track streamGpxTrack(const TrackPieces& pieces, const std::string& name, const TrackReadOptions& options) {
  Track track;
  track.file = name;
  track.format = TrackFormat::Gpx;
  GpxReader reader(track, options);
  pieces([&](const char* data, size_t n) { reader.more(data, n); });
  reader.finish();
  return track;
}

std::vector<GpxTrk> surveyGpxTracks(const TrackPieces& pieces) {
  std::vector<GpxTrk> trks;
  try {
    Track scratch;
    TrackReadOptions none;
    GpxReader reader(scratch, none);
    reader.surveyInto(trks);
    pieces([&](const char* data, size_t n) { reader.more(data, n); });
    reader.finish();
  } catch (...) {
    // A file with a problem is told of by the reading proper.
  }
  return trks;
}

std::string chooseGpxTrk(const std::vector<GpxTrk>& trks, TrackReadOptions& options, const std::string& name) {
  std::vector<const GpxTrk*> timed;
  for (const GpxTrk& t : trks)
    if (t.points) timed.push_back(&t);
  auto listed = [&] {
    std::string all;
    for (const GpxTrk& t : trks) {
      all += (all.empty() ? "" : ", ") + std::to_string(t.number) + (t.name.empty() ? "" : " \"" + trimmed(t.name) + "\"");
      all += t.points ? " (" + localClockText(t.firstLocalMs) + " to " + localClockText(t.lastLocalMs).substr(11) + ", " +
                            std::to_string(t.points) + " points)"
                      : " (no timed points)";
    }
    return all;
  };
  if (!options.trk.empty()) {
    for (const GpxTrk& t : trks)
      if (std::to_string(t.number) == options.trk || trimmed(t.name) == options.trk) {
        options.onlyTrk = t.number;
        return "track " + std::to_string(t.number) + " of " + std::to_string(trks.size()) + " replayed, as --trk asks: " +
               listed();
      }
    throw TrackError(name + ": --trk " + options.trk + ": the file holds no such track; it holds " +
                     (trks.empty() ? std::string("none") : listed()));
  }
  std::vector<const GpxTrk*> byStart = timed;
  std::sort(byStart.begin(), byStart.end(), [](const GpxTrk* a, const GpxTrk* b) { return a->firstLocalMs < b->firstLocalMs; });
  bool overlap = false;
  int64_t endSoFar = INT64_MIN;
  for (const GpxTrk* t : byStart) {
    if (t->firstLocalMs < endSoFar) overlap = true;
    endSoFar = std::max(endSoFar, t->lastLocalMs);
  }
  if (!overlap) return "";
  const GpxTrk* longest = timed.front();
  for (const GpxTrk* t : timed) {
    int64_t d = t->lastLocalMs - t->firstLocalMs, best = longest->lastLocalMs - longest->firstLocalMs;
    if (d > best || (d == best && t->points > longest->points)) longest = t;
  }
  options.onlyTrk = longest->number;
  return "the file holds " + std::to_string(trks.size()) + " tracks overlapping in time: " + listed() + "; replayed: " +
         std::to_string(longest->number) + ", the longest (--trk N|NAME picks another)";
}

Track streamGpxTrackFile(const std::filesystem::path& file, const std::string& name, const TrackReadOptions& options) {
  try {
    return streamGpxTrack(
        [&](const PieceSink& piece) { readInputFilePieces(file, MAX_TRACK_BYTES, "track", nullptr, piece); }, name,
        options);
  } catch (const InputFileError& e) {
    throw TrackError(e.what());
  }
}

}  // namespace sim
