// track_gpx.cpp - the GPX track reader: <gpx>/<trk>/<trkseg>/<trkpt lat
// lon> with <time>, as described in track_reader.h. The file is read as a
// stream of tags in pieces (files/xml_stream.h), so what the reader holds
// is the points it found, never the file or a tree of the whole document:
// a ten-hour track at a point a second would take ten times the file's
// size as a tree.
//
// What counts is as in a document tree: the document element must be
// <gpx>; <trk> elements directly inside it, <trkseg> directly inside those,
// <trkpt> directly inside those; a point's time is the first text of its
// first <time> child (text that is only blanks does not count). Elements
// are named in messages with the line they start on. A problem of a point
// is told only once the whole file has proved to be well-formed XML, so a
// broken file is always named as broken first.
//
// Names and values are read as the file's own bytes (files/xml_stream.h)
// for messages: a track's positions and times are ASCII, and whatever a
// receiver wrote in its names (UTF-8 or Shift_JIS alike) does not stop it.
#include <algorithm>
#include <cstring>
#include <optional>

#include "files/input_file.h"
#include "files/text_fields.h"
#include "files/xml_stream.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

// What an open element is to the reader.
enum class Open : char { Gpx, Trk, TrkName, Trkseg, Trkpt, Rte, Rtept, Time, Other };

class GpxReader : public XmlHandler {
 public:
  // The file's bytes go to more(), from its first, then finish().
  GpxReader(Track& track, const TrackReadOptions& options) : track_(track), collector_(track), options_(options) {
    collector_.setWindow(options.fromLocalMs, options.toLocalMs);
    collector_.setDrivesOnly(options.drivesOnly);
    collector_.setNames(options.names);
  }
  GpxReader(const GpxReader&) = delete;
  GpxReader& operator=(const GpxReader&) = delete;

  void more(const char* data, size_t n) { xml_.more(data, n); }

  void finish() {
    if (std::optional<XmlFault> fault = xml_.finish())
      throw TrackError(track_.file + ":" + std::to_string(fault->line) + ": " + fault->text);
    end();
  }

 private:
  void end() {
    if (problem_ && tooLong_) throw TrackTooLongError(*problem_);
    if (problem_) throw TrackError(*problem_);
    if (survey_) return;
    // Points without times are driven at a speed when the file has no
    // point with a time: a track's first, a route's if no track has any.
    if (!track_.points.empty()) {
      if (options_.speedKmh)
        throw TrackError(track_.file + ": the track gives its own times; " +
                         options_.names.name(TrackOption::SpeedKmh) + " is for routes and tracks without times");
      track_.untimedSkipped = untimedTrack_.size() + route_.size();
    } else {
      const std::vector<UntimedPoint>& driven = untimedTrack_.empty() ? route_ : untimedTrack_;
      if (!driven.empty() && !options_.speedKmh) {
        const UntimedPoint& u = driven.front();
        throw TrackError(at(u.line) + ": " + (untimedTrack_.empty() ? "<rtept>: the file holds a route, no track: a route"
                                                                     : "<trkpt> has no <time>: the track") +
                         " has no times; " +
                         (options_.untimedHint.empty()
                              ? "give " + options_.names.with(TrackOption::SpeedKmh, "N") + " to drive it at N km/h"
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

  void startElement(const char* name, const char** attributes) override {
    guarded([&] { start(name, attributes); });
  }
  void endElement(const char*) override {
    guarded([&] { closeElement(); });
  }
  void text(const char* text, size_t n) override {
    guarded([&] { textPiece(text, n); });
  }
  void markup() override { endRun(); }

  // A problem of the track is kept for the end, when the file has proved
  // to be well-formed; any other exception stops the reading.
  template <class F>
  void guarded(F f) {
    try {
      f();
    } catch (const TrackTooLongError& e) {
      if (!problem_) problem_ = e.what(), tooLong_ = true;
    } catch (const TrackError& e) {
      if (!problem_) problem_ = e.what();
    }
  }

  std::string at(int line) const { return track_.file + ":" + std::to_string(line); }
  int lineNow() const { return xml_.line(); }

  void start(const char* name, const char** attributes) {
    endRun();
    Open parent = open_.empty() ? Open::Other : open_.back();
    Open kind = Open::Other;
    if (!rootSeen_) {
      rootSeen_ = true;
      if (xmlNamed(name, "gpx")) kind = Open::Gpx;
      else if (!problem_)
        problem_ = at(lineNow()) + ": expected the document element <gpx>, found <" + xml_.fileBytes(name) + ">";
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
      point_.timeName = xml_.fileBytes(name);
    }
    open_.push_back(kind);
  }

  void closeElement() {
    endRun();
    Open kind = open_.back();
    open_.pop_back();
    if (kind == Open::Trkpt) endPoint();
    else if (kind == Open::Rtept) endRoutePoint();
    else if (kind == Open::Trkseg && segmentHasPoints_) ++segment_;
  }

  void textPiece(const char* text, size_t n) {
    if (!open_.empty() && open_.back() == Open::TrkName && survey_->back().name.size() < 200) {
      survey_->back().name += xml_.fileBytes(text, n);
      return;
    }
    if (open_.empty() || open_.back() != Open::Time || point_.timeTaken) return;
    run_.append(text, n);
  }

  // A run of text ends at any markup; the first that is not only blanks
  // inside the point's <time> is its time.
  void endRun() {
    if (run_.empty()) return;
    if (!point_.timeTaken && run_.find_first_not_of(" \t\r\n") != std::string::npos) {
      point_.timeText = trimmed(xml_.fileBytes(run_.data(), run_.size()));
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
    point_.name = xml_.fileBytes(name);
    // The first of an attribute written twice counts (the parser refuses
    // the file anyway).
    for (const char** a = attributes; a[0]; a += 2) {
      if (std::strcmp(a[0], "lat") == 0 && !point_.hasLat) point_.lat = trimmed(xml_.fileBytes(a[1])), point_.hasLat = true;
      if (std::strcmp(a[0], "lon") == 0 && !point_.hasLon) point_.lon = trimmed(xml_.fileBytes(a[1])), point_.hasLon = true;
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
  std::vector<Open> open_;
  bool rootSeen_ = false;
  int segment_ = 0;
  bool segmentHasPoints_ = false;
  Point point_;
  std::string run_;
  std::optional<std::string> problem_;
  XmlStream xml_{*this, "GPX"};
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
        return "track " + std::to_string(t.number) + " of " + std::to_string(trks.size()) + " replayed, as " + options.names.name(TrackOption::Trk) + " asks: " +
               listed();
      }
    throw TrackError(name + ": " + options.names.with(TrackOption::Trk, options.trk) +
                     ": the file holds no such track; it holds " +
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
         std::to_string(longest->number) + ", the longest (" + options.names.with(TrackOption::Trk, "N|NAME") + " picks another)";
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
