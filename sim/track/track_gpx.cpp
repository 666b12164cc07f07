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
// The file is read once. Which <trk> is replayed is known only at its end
// (the longest of tracks overlapping in time, or the one --trk names by
// its <name>), so the reading of all of them goes on beside, from the
// second <trk> on, a reading of each alone; the one chosen is kept. A file
// of one track (the usual, and a long log's) costs a single reading.
//
// Names and values are read as the file's own bytes (files/xml_stream.h)
// for messages: a track's positions and times are ASCII, and whatever a
// receiver wrote in its names (UTF-8 or Shift_JIS alike) does not stop it.
#include <algorithm>
#include <cstring>
#include <memory>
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

enum class TrkTimes { Unknown, Timed, Untimed };

// A point without a time, kept small: a track of them may be long.
struct UntimedPoint {
  int line;
  int segment;
  int32_t lon, lat;
};

// A <trk> as the file shows it: its number from 1, its <name>, its points
// with times and the first and last of those times on the local clock.
struct GpxTrk {
  int number = 0;
  std::string name;
  size_t points = 0;
  int64_t firstLocalMs = 0, lastLocalMs = 0;
};

// One reading of the file's points: of all its <trk>s, or of one alone.
// Its first problem is kept (the reading goes no further).
struct Reading {
  Reading(const Track& start, const TrackReadOptions& options) : track(start), collector(track) {
    collector.setWindow(options.fromLocalMs, options.toLocalMs);
    collector.setDrivesOnly(options.drivesOnly);
    collector.setNames(options.names);
  }
  Reading(const Reading& o)
      : track(o.track),
        collector(o.collector, track),
        untimed(o.untimed),
        segment(o.segment),
        segmentHasPoints(o.segmentHasPoints),
        times(o.times),
        problem(o.problem),
        tooLong(o.tooLong) {}
  Reading& operator=(const Reading&) = delete;

  // Runs f unless a problem came before; a problem f throws is kept.
  template <class F>
  void guarded(F f) {
    if (problem) return;
    try {
      f();
    } catch (const TrackTooLongError& e) {
      problem = e.what(), tooLong = true;
    } catch (const TrackError& e) {
      problem = e.what();
    }
  }

  Track track;
  TrackCollector collector;
  std::vector<UntimedPoint> untimed;  // of a track without times
  int segment = 0;
  bool segmentHasPoints = false;
  TrkTimes times = TrkTimes::Unknown;  // of the <trk> being read
  std::optional<std::string> problem;
  bool tooLong = false;  // the problem is a log too long for a drive
};

std::string chooseGpxTrk(const std::vector<GpxTrk>& trks, const TrackReadOptions& options, int& chosen,
                         const std::string& name);

class GpxReader : public XmlHandler {
 public:
  // The file's bytes go to more(), from its first, then finish().
  GpxReader(const std::string& name, const TrackReadOptions& options) : options_(options) {
    start_.file = name;
    start_.format = TrackFormat::Gpx;
    // With --trk only the readings of single <trk>s are of use.
    if (options.trk.empty()) all_ = std::make_unique<Reading>(start_, options);
  }
  GpxReader(const GpxReader&) = delete;
  GpxReader& operator=(const GpxReader&) = delete;

  void more(const char* data, size_t n) { xml_.more(data, n); }

  Track finish() {
    if (std::optional<XmlFault> fault = xml_.finish())
      throw TrackError(start_.file + ":" + std::to_string(fault->line) + ": " + fault->text);
    int chosen = 0;
    std::string note = chooseGpxTrk(trks_, options_, chosen, start_.file);
    Reading* r = chosen ? own_[static_cast<size_t>(chosen - 1)].get() : nullptr;
    if (!r) r = all_.get();
    end(*r);
    r->track.trkChoice = note;
    return std::move(r->track);
  }

 private:
  void end(Reading& r) {
    if (r.problem && r.tooLong) throw TrackTooLongError(*r.problem);
    if (r.problem) throw TrackError(*r.problem);
    Track& track = r.track;
    // Points without times are driven at a speed when the file has no
    // point with a time: a track's first, a route's if no track has any.
    // (A point with a time may still be held by the collector, to be put
    // in order: a track of points within a second holds them all.)
    if (r.collector.anyTimed()) {
      refuseSpeedForTimedTrack(track.file, options_);
      track.untimedSkipped = r.untimed.size() + route_.size();
    } else {
      const std::vector<UntimedPoint>& driven = r.untimed.empty() ? route_ : r.untimed;
      if (!driven.empty() && !options_.speedKmh) {
        const UntimedPoint& u = driven.front();
        throw TrackError(at(u.line) + ": " + (r.untimed.empty() ? "<rtept>: the file holds a route, no track: a route"
                                                                 : "<trkpt> has no <time>: the track") +
                         " has no times; " +
                         (options_.untimedHint.empty()
                              ? "give " + options_.names.with(TrackOption::SpeedKmh, "N") + " to drive it at N km/h"
                              : options_.untimedHint));
      }
      for (const UntimedPoint& u : driven) {
        std::string where = at(u.line) + (r.untimed.empty() ? ": <rtept>" : ": <trkpt>");
        r.collector.addAtSpeed(where, u.line, u.lon, u.lat, degreesText(u.lon), degreesText(u.lat), u.segment,
                               *options_.speedKmh);
      }
    }
    r.collector.finish("no <trk>/<trkseg>/<trkpt> element in the file (waypoints are not tracks)");
  }

  void startElement(const char* name, const char** attributes) override { start(name, attributes); }
  void endElement(const char*) override { closeElement(); }
  void text(const char* text, size_t n) override { textPiece(text, n); }
  void markup() override { endRun(); }

  // The readings the <trk> being read goes into: that of all, and its own.
  template <class F>
  void current(F f) {
    if (all_) f(*all_);
    if (trkNumber_ > 0 && own_[static_cast<size_t>(trkNumber_ - 1)]) f(*own_[static_cast<size_t>(trkNumber_ - 1)]);
  }
  // A problem outside the <trk>s (the document element, a route's point):
  // every reading's, unless it has one before.
  void problemOfAll(const TrackError& e) {
    if (global_) return;
    global_ = e.what();
    if (all_ && !all_->problem) all_->problem = global_;
    for (std::unique_ptr<Reading>& r : own_)
      if (r && !r->problem) r->problem = global_;
  }

  void startTrk() {
    ++trkNumber_;
    trks_.push_back(GpxTrk{trkNumber_, "", 0, 0, 0});
    // The first <trk> read alone is what the reading of all holds when
    // the second begins.
    if (all_ && trkNumber_ == 2) own_[0] = std::make_unique<Reading>(*all_);
    if (!all_ || trkNumber_ >= 2) {
      own_.push_back(std::make_unique<Reading>(start_, options_));
      own_.back()->problem = global_;
    } else {
      own_.push_back(nullptr);
    }
    current([](Reading& r) { r.times = TrkTimes::Unknown; });
  }

  std::string at(int line) const { return start_.file + ":" + std::to_string(line); }
  int lineNow() const { return xml_.line(); }

  void start(const char* name, const char** attributes) {
    endRun();
    Open parent = open_.empty() ? Open::Other : open_.back();
    Open kind = Open::Other;
    if (!rootSeen_) {
      rootSeen_ = true;
      if (xmlNamed(name, "gpx")) kind = Open::Gpx;
      else
        problemOfAll(TrackError(at(lineNow()) + ": expected the document element <gpx>, found <" +
                                xml_.fileBytes(name) + ">"));
    } else if (parent == Open::Gpx && xmlNamed(name, "trk")) {
      kind = Open::Trk;
      startTrk();
    } else if (parent == Open::Trk && xmlNamed(name, "name") && trks_.back().name.empty()) {
      kind = Open::TrkName;
    } else if (parent == Open::Trk && xmlNamed(name, "trkseg")) {
      kind = Open::Trkseg;
      current([](Reading& r) { r.segmentHasPoints = false; });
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
    else if (kind == Open::Trkseg)
      current([](Reading& r) {
        if (r.segmentHasPoints) ++r.segment;
      });
    else if (kind == Open::Trk && !options_.trk.empty() && std::to_string(trkNumber_) != options_.trk &&
             trimmed(trks_.back().name) != options_.trk)
      own_.back().reset();  // not the one --trk names
  }

  void textPiece(const char* text, size_t n) {
    if (!open_.empty() && open_.back() == Open::TrkName && trks_.back().name.size() < 200) {
      trks_.back().name += xml_.fileBytes(text, n);
      return;
    }
    if (open_.empty() || open_.back() != Open::Time || point_.timeTaken) return;
    run_.append(text, n);
  }

  // A run of text ends at any markup; the first that is not only blanks
  // inside the point's <time> is its time.
  void endRun() {
    if (run_.empty()) return;
    if (!point_.timeTaken && !isBlank(run_)) {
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
    const Point& p = point_;
    // What the choice of a <trk> goes by: its points with times.
    if (!global_) {
      GpxTrk& trk = trks_.back();
      std::optional<TrackTime> t = p.timeSeen ? parseIsoDateTime(p.timeText) : std::nullopt;
      if (t) {
        int64_t ms = deviceLocalMs(*t, UnzonedTime::Utc);
        if (trk.points == 0 || ms < trk.firstLocalMs) trk.firstLocalMs = ms;
        if (trk.points == 0 || ms > trk.lastLocalMs) trk.lastLocalMs = ms;
        ++trk.points;
      }
    }
    current([&](Reading& r) { r.guarded([&] { addPoint(r, p); }); });
  }

  void addPoint(Reading& r, const Point& p) {
    std::string where = at(p.line) + ": <" + p.name + ">";
    if (!p.hasLat || !p.hasLon) throw TrackError(where + " needs both attributes lat and lon (decimal degrees)");
    std::optional<int64_t> lat = degreesArcMs(p.lat), lon = degreesArcMs(p.lon);
    if (!lat) throw TrackError(where + ": expected decimal degrees for lat, got \"" + p.lat + "\"");
    if (!lon) throw TrackError(where + ": expected decimal degrees for lon, got \"" + p.lon + "\"");
    // A track without times is kept aside, to be driven at a speed; in a
    // track with times every point needs its own.
    if (!p.timeSeen) {
      if (r.times == TrkTimes::Timed)
        throw TrackError(where + " has no <time>: a replay needs the time of every point of a track with times");
      r.times = TrkTimes::Untimed;
      keepUntimed(r.untimed, where, p.line, *lon, *lat, r.segment);
      r.segmentHasPoints = true;
      return;
    }
    if (r.times == TrkTimes::Untimed)
      throw TrackError(where + " has a <time>, the points of its track before it have none");
    r.times = TrkTimes::Timed;
    std::optional<TrackTime> t = parseIsoDateTime(p.timeText);
    if (!t)
      throw TrackError(at(p.timeLine) + ": <" + p.timeName + ">: expected a date-time like \"2009-12-18T01:30:05Z\", got \"" +
                       p.timeText + "\"");
    r.collector.add(where, p.line, deviceLocalMs(*t, UnzonedTime::Utc), true, *lon, *lat, p.lon, p.lat, r.segment,
                    p.timeText);
    r.segmentHasPoints = true;
  }

  // A route's point, kept until the file has proved to hold no track.
  void endRoutePoint() {
    if (global_) return;
    const Point& p = point_;
    try {
      std::string where = at(p.line) + ": <" + p.name + ">";
      if (!p.hasLat || !p.hasLon) throw TrackError(where + " needs both attributes lat and lon (decimal degrees)");
      std::optional<int64_t> lat = degreesArcMs(p.lat), lon = degreesArcMs(p.lon);
      if (!lat) throw TrackError(where + ": expected decimal degrees for lat, got \"" + p.lat + "\"");
      if (!lon) throw TrackError(where + ": expected decimal degrees for lon, got \"" + p.lon + "\"");
      keepUntimed(route_, where, p.line, *lon, *lat, routeSegment_);
    } catch (const TrackError& e) {
      problemOfAll(e);
    }
  }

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

  const TrackReadOptions& options_;
  Track start_;                   // what every reading starts from: the file's name
  std::unique_ptr<Reading> all_;  // of all <trk>s (none with --trk)
  // Of each <trk> alone, by number from 1: with --trk those it names (the
  // others dropped as they end); else from the second on (the first's
  // then copied from all_).
  std::vector<std::unique_ptr<Reading>> own_;
  std::optional<std::string> global_;  // the problem outside the <trk>s
  std::vector<GpxTrk> trks_;
  std::vector<UntimedPoint> route_;
  int routeSegment_ = 0;
  int trkNumber_ = 0;
  std::vector<Open> open_;
  bool rootSeen_ = false;
  Point point_;
  std::string run_;
  XmlStream xml_{*this, "GPX"};
};

}  // namespace

Track parseGpxTrack(const std::string& text, const std::string& name, const TrackReadOptions& options) {
  return streamGpxTrack([&](const PieceSink& sink) { sink(text.data(), text.size()); }, name, options);
}

Track streamGpxTrack(const TrackPieces& pieces, const std::string& name, const TrackReadOptions& options) {
  GpxReader reader(name, options);
  pieces([&](const char* data, size_t n) { reader.more(data, n); });
  return reader.finish();
}

namespace {

// The <trk> to read: the one --trk names, or the longest when they
// overlap in time (a unit's active log beside its saved track); chosen is
// its number, 0 for all. Gives what the summary says of the choice;
// throws TrackError naming what is there when --trk names none.
std::string chooseGpxTrk(const std::vector<GpxTrk>& trks, const TrackReadOptions& options, int& chosen,
                         const std::string& name) {
  const std::string& trk = options.trk;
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
  if (!trk.empty()) {
    for (const GpxTrk& t : trks)
      if (std::to_string(t.number) == trk || trimmed(t.name) == trk) {
        chosen = t.number;
        return "track " + std::to_string(t.number) + " of " + std::to_string(trks.size()) + " replayed, as " +
               options.names.name(TrackOption::Trk) + " asks: " +
               listed();
      }
    throw TrackError(name + ": " + options.names.with(TrackOption::Trk, trk) +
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
  chosen = longest->number;
  return "the file holds " + std::to_string(trks.size()) + " tracks overlapping in time: " + listed() + "; replayed: " +
         std::to_string(longest->number) + ", the longest (" +
         options.names.with(TrackOption::Trk, "N|NAME") + " picks another)";
}

}  // namespace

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
