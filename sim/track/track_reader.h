// track_reader.h - recorded tracks, read and checked strictly before
// anything runs: GPX files (track points with their times, or routes and
// untimed tracks driven at a speed) and plain CSV files, read here; NMEA,
// KML/KMZ, TCX and FIT converted to GPX by gpsbabel, and gzip-compressed
// files of any of them (track_files.cpp). The one reader of tracks: `replay` plays them, and so does the
// scenario step `drive {track}`. A problem is a TrackError whose text names the file and
// the line (and, in GPX, the element) it was found at.
//
// Accepted positions: what the host's read-outs can show and the tool can
// read back, that is two or three digits of degrees east and north:
// longitude 10° to 180° E and latitude 10° to 90° N, both ends included.
// (The points a custom information file can hold lie in 122.22°-150° E and
// 20°-45.83° N; a track may well leave that box, it then simply comes near
// no point.)
//
// Times never go back (equal times are allowed: the later point wins), and
// a track lasts at most MAX_TRACK_HOURS, which keeps a replay inside the
// device's day.
//
// CSV, read as the runner's CSV (files/csv.h: separators, quotes, line
// ends, comments): one point a record, "time,lon,lat", or the columns a
// first line names (time, lat and lon, by the names files/csv.h lists,
// English or Japanese, in any order; other columns are passed over). A date
// column beside the time makes the time a time of day on that date, as
// gpsbabel's unicsv writes them ("2009/12/18", "01:30:05"), in UTC as it
// writes them.
//   time  seconds from any origin ("0", "12.5"), or an ISO date-time
//         ("2009-12-18T10:30:05", optionally with a fraction and a zone);
//         every line of a file uses the same kind.
//   lon, lat  degrees when written with a decimal point or an exponent
//         ("139.7454"), arc-milliseconds when written as an integer
//         ("503068860"), or a read-out text as the host shows it
//         ("139°44′28.86").
// Blanks around a field, quoted or not, are passed over. A first record
// whose first field starts with a letter is the header; it must name the
// time, lat and lon columns. A quote never closed is a problem of its line.
// A CSV track is one segment.
//
// GPX: every <trkpt lat=".." lon=".."> of every <trk>/<trkseg>, in
// document order, each with a <time>; element names may carry a namespace
// prefix. Each non-empty <trkseg> is a segment of its own: between two
// segments the receiver had no fix.
#ifndef VTALARM_SIM_TRACK_READER_H
#define VTALARM_SIM_TRACK_READER_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "programs/host/host_readout.h"
#include "track/track_option_names.h"
#include "track/track_points.h"

namespace sim {

using host::ARC_MS_PER_DEGREE;
inline constexpr int32_t TRACK_MIN_LON = 10 * ARC_MS_PER_DEGREE;
inline constexpr int32_t TRACK_MAX_LON = 180 * ARC_MS_PER_DEGREE;
inline constexpr int32_t TRACK_MIN_LAT = 10 * ARC_MS_PER_DEGREE;
inline constexpr int32_t TRACK_MAX_LAT = 90 * ARC_MS_PER_DEGREE;
inline constexpr int64_t MAX_TRACK_HOURS = 23;
inline constexpr int64_t MAX_TRACK_MS = MAX_TRACK_HOURS * 3600 * 1000;
static_assert(MAX_TRACK_MS <= INT32_MAX, "a track point's time since the first fits its 32 bits");
// A track file is at most this big and holds at most this many points, at
// most this many of them at one time (more would keep the device at one
// instant). The points are those of the longest drive at ten fixes a
// second, the rate of a fast receiver: what a replay holds is its points
// (12 bytes each), whatever the size of the file they came in.
inline constexpr uint64_t MAX_TRACK_BYTES = uint64_t{256} << 20;
inline constexpr size_t MAX_TRACK_FIXES_PER_SECOND = 10;
inline constexpr size_t MAX_TRACK_POINTS = MAX_TRACK_HOURS * 3600 * MAX_TRACK_FIXES_PER_SECOND;
inline constexpr size_t MAX_TRACK_POINTS_AT_ONE_TIME = 1000;
// Calendar times lie this far inside the device's clock (1601 to 9999),
// leaving room for the replay's lead-in before the first point and its tail
// after the last.
inline constexpr int64_t TRACK_CLOCK_MARGIN_MS = 60'000;

enum class TrackFormat { Gpx, Csv };

// A long log is split into drives at its gaps of this long or more, and
// at local midnight.
inline constexpr int64_t DRIVE_GAP_MS = 3600 * 1000;

// One drive of a long log: its first and last times on the local clock.
struct LogDrive {
  int64_t firstLocalMs = 0, lastLocalMs = 0;
  size_t points = 0;
};

struct Track {
  std::string file;  // as named in messages
  // The speed the times were made up at (a route or a track without
  // times driven at a chosen speed); empty when the file gives the times.
  std::optional<double> madeUpAtKmh;
  // Points passed over, not driven: those without times (a route, a line
  // string) in a file whose tracks have times.
  size_t untimedSkipped = 0;
  // Points put in order (written less than a second before the one
  // before), and points passed over: whose time goes back further, at
  // impossible positions (pause markers), outside the window asked for.
  size_t reordered = 0;
  size_t skippedBackInTime = 0;
  size_t skippedMarkers = 0;
  size_t skippedOutsideWindow = 0;
  // The drives of a log read with drivesOnly, in order.
  std::vector<LogDrive> drives;
  // Which <trk> of several was replayed and why; empty when all were.
  std::string trkChoice;
  TrackFormat format = TrackFormat::Csv;
  TrackPoints points;  // at least one
  // The index of each segment's first point past the first segment's, in
  // order (0, the first point's, may stand first or not): a new segment
  // follows a loss of fix.
  std::vector<uint32_t> segmentStarts;
  // The first point's time on the device's local clock, when the file
  // gives calendar times.
  std::optional<int64_t> startLocalMs;
  // The first point's time as the file writes it, in milliseconds: from
  // the file's own origin for times in seconds, on the local clock for
  // calendar times (then equal to startLocalMs).
  int64_t firstMs = 0;
  int64_t durationMs() const { return points.empty() ? 0 : points.back().ms; }
  size_t segmentCount() const { return points.empty() ? 0 : segmentOf(points.size() - 1) + 1; }
  bool startsSegment(size_t i) const {
    return i == 0 || std::binary_search(segmentStarts.begin(), segmentStarts.end(), i);
  }
  // The last point of the track or of its segment.
  bool endsSegment(size_t i) const { return i + 1 >= points.size() || startsSegment(i + 1); }
  // The segment point i lies in, counted from 0.
  size_t segmentOf(size_t i) const {
    auto firstPast0 = std::upper_bound(segmentStarts.begin(), segmentStarts.end(), 0u);
    return static_cast<size_t>(std::upper_bound(firstPast0, segmentStarts.end(), i) - firstPast0);
  }
};

// How a file is read, beyond what it says itself.
struct TrackReadOptions {
  // A route, a track without times or a line string driven at this speed
  // along its points: every point's time is made up from the distance
  // from the one before (the file's own times are not used).
  std::optional<double> speedKmh;
  // The day of an NMEA log whose sentences give times of day alone (GGA
  // without RMC): "YYYY-MM-DD", in UTC as the log's times are.
  std::optional<std::string> date;
  // The points kept: those from..to (on the device's local clock, both
  // included); empty: all.
  std::optional<int64_t> fromLocalMs, toLocalMs;
  // The <trk> of a GPX file to read, by its number from 1 or its <name>
  // (--trk); empty: all of them, or the longest when they overlap in time
  // (a unit's active log beside its saved track). Track::trkChoice says
  // which was read and why.
  std::string trk;
  // Read for the drives of a long log alone (Track::drives), no point kept.
  bool drivesOnly = false;
  // What a message about a point without a time ends with, when not the
  // usual (a converted format's own advice).
  std::string untimedHint;
  // What messages call these options: where they were given.
  TrackOptionNames names = REPLAY_TRACK_OPTIONS;
};

// The speeds --speed-kmh takes.
inline constexpr double MIN_SPEED_KMH = 0.1;
inline constexpr double MAX_SPEED_KMH = 2000;

class TrackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A track of calendar times lasting longer than a replay can play: a log
// of many drives, to be split into them.
class TrackTooLongError : public TrackError {
 public:
  using TrackError::TrackError;
};


// Reads a file of any kind a track comes in, told from its content
// (track_files.cpp). Throws TrackError; a file of another kind is named
// as what it is.
Track readTrackFile(const std::filesystem::path& file, const TrackReadOptions& options = {});
// The same for text already read; name is used in messages.
Track parseGpxTrack(const std::string& text, const std::string& name, const TrackReadOptions& options = {});
Track parseCsvTrack(const std::string& text, const std::string& name, const TrackReadOptions& options = {});
// A GPX file read once, in pieces, never held whole (a message about a
// problem included).
Track streamGpxTrackFile(const std::filesystem::path& file, const std::string& name,
                         const TrackReadOptions& options = {});
// The same for a GPX text made in pieces (a decompressed file, a
// converter's output): pieces hands each piece in order to the sink it is
// given.
using PieceSink = std::function<void(const char* data, size_t n)>;
using TrackPieces = std::function<void(const PieceSink& sink)>;
Track streamGpxTrack(const TrackPieces& pieces, const std::string& name, const TrackReadOptions& options = {});

// What the summary and the report say about how the track was read: the
// times made up at a speed, points passed over. Empty for a track read as
// it stands.
std::vector<std::string> trackNotes(const Track& track);

// ---- shared by the two readers (track_reader.cpp) ----

// Arc-milliseconds of a coordinate text: degrees with a decimal point or an
// exponent, an integer of arc-milliseconds, or (when readout is true) a
// read-out text. Empty when the text is none of these or is out of the
// 32-bit range.
std::optional<int64_t> coordinateArcMs(const std::string& text, bool integerIsArcMs, bool readout);
// Degrees as GPX writes them ("35.658", "139"), in arc-milliseconds.
std::optional<int64_t> degreesArcMs(const std::string& text);

// Throws TrackError when the options ask for a speed: a track that gives
// its own times is not driven at one.
void refuseSpeedForTimedTrack(const std::string& file, const TrackReadOptions& options);

// How far back a point's time may go and be put in order.
inline constexpr int64_t REORDERED_MS = 999;

// Collects points as the readers find them and checks range, order and
// length; `where` prefixes every message ("track.csv:12"). Points come out
// in the order of their times: one written less than a second before the
// latest is put in its place, one further back is passed over and breaks
// the drive (a new segment), as does a pause marker (an impossible
// position); all are counted in the track.
class TrackCollector {
 public:
  explicit TrackCollector(Track& track) : track_(&track) {}
  // A copy collecting into another track (a copy of this one's).
  TrackCollector(const TrackCollector& other, Track& track) : TrackCollector(other) { track_ = &track; }
  // Only the points in from..to are kept (calendar times).
  void setWindow(std::optional<int64_t> from, std::optional<int64_t> to) { window_ = {from, to}; }
  // No point kept, only the drives of a long log told (Track::drives).
  void setDrivesOnly(bool on) { drivesOnly_ = on; }
  // What messages call the options (the window's, a long log's advice).
  void setNames(const TrackOptionNames& names) { names_ = names; }
  // time: milliseconds (from any origin, or a calendar time on the local
  // clock); calendar says which kind; timeText is the time as the file
  // writes it (messages quote it). Throws TrackError.
  void add(const std::string& where, int line, int64_t time, bool calendar, int64_t lon, int64_t lat,
           const std::string& lonText, const std::string& latText, int segment, const std::string& timeText = "");
  // A point without a time, reached at speedKmh from the one before along
  // the straight line between them (from the same time, across a gap
  // between segments); the track is then timed in seconds from 0.
  void addAtSpeed(const std::string& where, int line, int64_t lon, int64_t lat, const std::string& lonText,
                  const std::string& latText, int segment, double speedKmh);
  // Throws TrackError for an empty track; emptyHint ends the message.
  void finish(const std::string& emptyHint);
  // A point with a time has been added (kept or still held).
  bool anyTimed() const { return latest_.has_value(); }

 private:
  // A point held until no later one can come before it.
  struct Held {
    int64_t time, lon, lat;
    int segment;
    std::string where, timeText;
    int line;
  };
  TrackCollector(const TrackCollector&) = default;
  void keep(const Held& h);

  Track* track_;
  struct {
    std::optional<int64_t> from, to;
  } window_;
  std::vector<Held> held_;  // by time
  bool drivesOnly_ = false;
  TrackOptionNames names_ = REPLAY_TRACK_OPTIONS;
  std::optional<int64_t> latest_;  // the latest time added
  bool breakNext_ = false;
  int heldSegment_ = 0, keptSegment_ = 0;
  std::optional<int64_t> first_;
  std::optional<bool> calendar_;
  int64_t last_ = 0;
  int lastSegment_ = 0;
  size_t atLastTime_ = 0;  // points at the time of the last one
  double atSpeedMs_ = 0;   // made-up time of the last point
  int64_t lastLon_ = 0, lastLat_ = 0;
};

}  // namespace sim

#endif
