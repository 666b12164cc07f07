// gpsd_drive.cpp - the live drive's thread: reports read from gpsd, turned
// into the steps that move the host, and written to the track.
#include "gps/gpsd_drive.h"

#include "points/points_datum.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

// Moves a host along with a live receiver, on a thread of its own. start() launches run(), which
// reads the connection in short waits and passes each report to report(); that turns a usable fix
// into steps and a track point, while lose() handles a fix or connection that is gone. Each step
// goes out through options_.step together with shown(), the drive's current state. stop() sets a
// flag that run() looks at between waits, then joins the thread.
constexpr std::chrono::milliseconds READ_WAIT{100};  // how long a read waits before stop is looked at

}  // namespace

// The range is checked on the WGS84 position, before any change to the Tokyo datum. The pair is
// longitude first, unlike the parameters. report() treats an empty result as no fix.
std::optional<std::pair<int32_t, int32_t>> hostPositionOfFix(double lat, double lon, bool tokyoDatum) {
  std::optional<int32_t> x = arcMsFromDegrees(lon), y = arcMsFromDegrees(lat);
  if (!x || !y) return std::nullopt;
  ArcMsPosition p{*x, *y};
  if (p.lon < TRACK_MIN_LON || p.lon > TRACK_MAX_LON || p.lat < TRACK_MIN_LAT || p.lat > TRACK_MAX_LAT)
    return std::nullopt;
  if (tokyoDatum) p = tokyoFromWorld(p);
  return std::make_pair(p.lon, p.lat);
}

GpsdDrive::GpsdDrive(GpsdDriveOptions options, std::unique_ptr<GpsdConnection> connection)
    : options_(std::move(options)), connection_(std::move(connection)) {}

GpsdDrive::~GpsdDrive() { stop(); }

void GpsdDrive::start() {
  thread_ = std::thread([this] { run(); });
}

void GpsdDrive::stop() {
  stopping_ = true;
  // joinable() lets stop() be called twice, or without start(), as the destructor may do.
  if (thread_.joinable()) thread_.join();
}

Json GpsdDrive::shown() const {
  Json s = {{"gpsd", options_.address.text()}, {"status", status_}, {"fixes", fixes_}};
  if (!lastFix_.is_null()) s["fix"] = lastFix_;
  return s;
}

void GpsdDrive::say(const std::string& status) {
  if (status == status_) return;
  status_ = status;
  options_.step("gps", {{"status", status}, {"gpsd", options_.address.text()}}, shown());
}

void GpsdDrive::lose(const std::string& status) {
  // The indicator goes out once per loss, however many reports without a fix follow. The last fix
  // stays in shown(), without its receivedMs.
  if (lit_) {
    lit_ = false;
    lastFix_.erase("receivedMs");
    options_.step("host", {{"indicator", false}}, shown());
  }
  if (options_.trackOut) options_.trackOut->endSegment();
  say(status);
}

void GpsdDrive::report(const GpsReport& r) {
  if (r.kind == GpsReport::Kind::NoReceiver) return lose("no receiver");
  std::optional<std::pair<int32_t, int32_t>> at;
  if (r.kind == GpsReport::Kind::Fix) at = hostPositionOfFix(r.lat, r.lon, options_.tokyoDatum);
  if (!at) return lose("no fix");
  ++fixes_;
  lastFixAt_ = std::chrono::steady_clock::now();
  lastFix_ = {{"lat", r.lat}, {"lon", r.lon}, {"mode", r.mode}, {"time", r.time}, {"receivedMs", r.receivedMs}};
  Json position = {{"lon", at->first}, {"lat", at->second}};
  // Said only after the count and last fix are updated, so that the state sent along already holds
  // this fix.
  say("fix");
  // The first fix after a loss sends indicator and position in a single step; later ones send the
  // position alone.
  if (!lit_) {
    lit_ = true;
    options_.step("host", {{"indicator", true}, {"position", position}}, shown());
  } else {
    options_.step("position", position, shown());
  }
  // A track point needs the fix's own time: a fix without one is shown but
  // not written.
  std::optional<TrackTime> t = parseIsoDateTime(r.time);
  // The first point that cannot be written ends the track's writing with one complaint; the drive
  // itself goes on.
  if (options_.trackOut && !trackFailed_ && t && t->zoned && !options_.trackOut->addPoint(r.lat, r.lon, t->ms)) {
    trackFailed_ = true;
    if (options_.complain) options_.complain("vtalarm-sim serve: --track-out " + options_.trackOut->problem());
  }
}

void GpsdDrive::run() {
  // Said without asking the connection, so it should be open before start().
  say("connected");
  auto lastTry = std::chrono::steady_clock::now();
  while (!stopping_) {
    if (!connection_->isOpen()) {
      auto now = std::chrono::steady_clock::now();
      // Waits in short sleeps, not one of GPSD_RETRY, so that stop() is noticed soon. A failed
      // attempt leaves the status as it was.
      if (now - lastTry < GPSD_RETRY) {
        std::this_thread::sleep_for(READ_WAIT);
        continue;
      }
      lastTry = now;
      if (connection_->open(options_.address).empty()) say("connected");
      continue;
    }
    GpsReport r;
    switch (connection_->next(READ_WAIT, &r)) {
      case GpsdConnection::Read::Report:
        report(r);
        break;
      case GpsdConnection::Read::Lost:
        lose("lost");
        lastTry = std::chrono::steady_clock::now();
        break;
      case GpsdConnection::Read::Nothing:
        // gpsd may stay connected and say nothing; a fix that is too old then counts as lost.
        if (lit_ && std::chrono::steady_clock::now() - lastFixAt_ > GPSD_SILENT) lose("no fix");
        break;
    }
  }
}

}  // namespace sim
