// steps_position.cpp - the steps that move or change the stand-in host:
//   position {lon, lat}            the read-outs show that position at once
//                                  (arc-milliseconds, or a read-out text
//                                  drawn as written, malformed ones too)
//   drive {from, to, seconds}      the position moves in a straight line
//   drive {track}                  the position follows a track file,
//                                  read with "speedKmh", "date", "trk",
//                                  "from" and "to" as `replay` reads one
//                                  with --speed-kmh, --date, --trk, --from
//                                  and --to
//   host {...}                     any key of the scenario's `host` object
//   gps {status, gpsd}             what the receiver did, as a `gps` event:
//                                  status "connected", "fix", "no fix",
//                                  "no receiver" or "lost"; gpsd the
//                                  address it came through ("HOST:PORT").
//                                  A live drive (`serve --gpsd`) records
//                                  these beside its `host` and `position`
//                                  steps, so that a saved session plays
//                                  to the same events.
//
// A drive updates the read-outs once a second, as a receiver with one fix
// a second would: at the step's time and every 1000 ms after it, and once
// more exactly at its end when `seconds` is not whole. Each update shows
// from + (to - from) * elapsed / duration per coordinate, in 64-bit
// integers truncated toward zero, so the last one shows `to` exactly.
// A track file (beside the scenario) is any track `replay` reads, read by
// the same reader with the same options (track/track_options.h); a route
// or a track without times driven at "speedKmh" is timed in seconds from
// its first point. Each point's
// position is shown from its time on: in a track timed in seconds, that
// many seconds after the step ("0,503068860,128482120" shows at once); in
// one with calendar times, the first point at the step's time and the
// others as long after it as the file says. The positions are the file's
// own, as the read-outs show them. Track files are read when the run is
// set up, so a bad one stops the run before anything happens. A step is one
// drive: a log of many (longer than a drive can be) is refused with its
// drives listed, each with the "from" and "to" that pick it.
//
// A later `position` or `drive` step, or a `host` step with a position,
// ends a drive in progress: its remaining updates are dropped.
#include <map>
#include <stdexcept>

#include "core/device.h"
#include "files/input_file.h"
#include "files/shown_text.h"
#include "model/host_schema.h"
#include "run/host_setup.h"
#include "programs/host/host.h"
#include "run/run.h"
#include "steps/steps.h"
#include "track/track_options.h"
#include "track/track_reader.h"

namespace sim {

namespace {

constexpr uint64_t DRIVE_UPDATE_MS = 1000;

struct DriveState {
  uint64_t generation = 0;  // bumped by every step that moves the host
  std::map<std::string, Track> tracks;  // by step place
};

DriveState& driveState() { return dev::device().state<DriveState>(); }

// A coordinate already checked: an integer, or a well-formed read-out.
LONG coordinateOf(const Json& v) {
  if (v.is_string()) return host::readoutValue(v.get<std::string>()).value_or(0);
  return v.get<LONG>();
}

void checkPositionStep(const Json& v, const std::string& place, Checker& c) { checkPosition(v, place, c, false); }

void showPosition(const Step& step, Run&) {
  ++driveState().generation;
  host::setHostPosition(step.value);
}

// A text field checked by one of the track options' checks (a date, a
// date-time), its problem at its place.
void checkText(const Json& v, const std::string& place, Checker& c, std::string (*problemOf)(const std::string&)) {
  if (!c.isNonEmptyString(v, place)) return;
  if (std::string p = problemOf(v.get<std::string>()); !p.empty()) c.problem(place, p + ", got " + v.dump());
}

// A drive along a track takes the options `replay` reads a track with, as
// fields of the same meaning.
void checkTrackDrive(const Json& v, const std::string& place, Checker& c) {
  c.onlyKeys(v, place, {"track", "speedKmh", "date", "trk", "from", "to"});
  c.isNonEmptyString(v["track"], memberPlace(place, "track"));
  if (const Json* s = c.member(v, place, "speedKmh", false))
    c.isNumber(*s, memberPlace(place, "speedKmh"), MIN_SPEED_KMH, MAX_SPEED_KMH);
  if (const Json* d = c.member(v, place, "date", false)) checkText(*d, memberPlace(place, "date"), c, trackDateProblem);
  if (const Json* t = c.member(v, place, "trk", false); t && !t->is_string())
    c.isInteger(*t, memberPlace(place, "trk"), 1, INT32_MAX);
  else if (t)
    c.isNonEmptyString(*t, memberPlace(place, "trk"));
  for (const char* key : {"from", "to"})
    if (const Json* w = c.member(v, place, key, false)) checkText(*w, memberPlace(place, key), c, localDateTimeProblem);
}

void checkDrive(const Json& v, const std::string& place, Checker& c) {
  if (!c.isObject(v, place)) return;
  if (v.contains("track")) return checkTrackDrive(v, place, c);
  c.onlyKeys(v, place, {"from", "to", "seconds", "track"});
  if (const Json* from = c.member(v, place, "from", true)) checkPosition(*from, memberPlace(place, "from"), c, true);
  if (const Json* to = c.member(v, place, "to", true)) checkPosition(*to, memberPlace(place, "to"), c, true);
  if (const Json* s = c.member(v, place, "seconds", true); s && c.isNumber(*s, memberPlace(place, "seconds"), 0, MAX_SCENARIO_SECONDS)) {
    if (secondsToMs(*s) == 0) c.problem(memberPlace(place, "seconds"), "expected more than 0 seconds, got " + s->dump());
  }
}

int64_t between(int64_t from, int64_t to, uint64_t elapsed, uint64_t duration) {
  return from + (to - from) * static_cast<int64_t>(elapsed) / static_cast<int64_t>(duration);
}

// Shows point k of a drive along a track unless a later step has taken
// over, and then schedules the next point: one update waits at a time, in
// the place among the device's work it would have had if every point had
// been scheduled at the start (sequence numbers from firstSeq on), so a
// long track holds no more than its points.
void scheduleTrackPoint(const Track* track, uint64_t origin, uint64_t firstSeq, uint64_t generation, size_t k) {
  TrackPoint p = track->points[k];
  dev::device().scheduleInSequence(origin + static_cast<uint64_t>(p.ms), firstSeq + k, 0, "drive",
                                   [track, origin, firstSeq, generation, k] {
                                     if (driveState().generation != generation) return;
                                     TrackPoint here = track->points[k];
                                     host::setHostPosition(here.lon, here.lat);
                                     if (k + 1 < track->points.size())
                                       scheduleTrackPoint(track, origin, firstSeq, generation, k + 1);
                                   });
}

void drive(const Step& step, Run&) {
  DriveState& state = driveState();
  uint64_t generation = ++state.generation;
  uint64_t start = dev::device().now();
  if (step.value.contains("track")) {
    const Track& track = state.tracks[step.place];
    uint64_t origin = start + static_cast<uint64_t>(track.startLocalMs ? 0 : track.firstMs);
    // The tracks are kept by the device's state for as long as it runs.
    if (!track.points.empty())
      scheduleTrackPoint(&track, origin, dev::device().reserveSequence(track.points.size()), generation, 0);
    return;
  }
  const Json& from = step.value["from"];
  const Json& to = step.value["to"];
  int64_t lon0 = coordinateOf(from["lon"]), lat0 = coordinateOf(from["lat"]);
  int64_t lon1 = coordinateOf(to["lon"]), lat1 = coordinateOf(to["lat"]);
  uint64_t duration = secondsToMs(step.value["seconds"]);
  // One update waits at a time, each scheduling the next while the drive
  // is current (in the order they would have had if all were scheduled
  // now), so that a long drive, or many drives taking over from each
  // other, hold one pending update each.
  uint64_t updates = (duration + DRIVE_UPDATE_MS - 1) / DRIVE_UPDATE_MS + 1;
  uint64_t firstSeq = dev::device().reserveSequence(updates);
  struct Chain {
    uint64_t start, duration, firstSeq, generation;
    int64_t lon0, lat0, lon1, lat1;
    void schedule(uint64_t k) const {
      uint64_t elapsed = std::min(k * DRIVE_UPDATE_MS, duration);
      Chain self = *this;
      dev::device().scheduleInSequence(start + elapsed, firstSeq + k, 0, "drive", [self, k, elapsed] {
        if (driveState().generation != self.generation) return;
        host::setHostPosition(static_cast<LONG>(between(self.lon0, self.lon1, elapsed, self.duration)),
                              static_cast<LONG>(between(self.lat0, self.lat1, elapsed, self.duration)));
        if (elapsed < self.duration) self.schedule(k + 1);
      });
    }
  };
  Chain{start, duration, firstSeq, generation, lon0, lat0, lon1, lat1}.schedule(0);
}

void checkHostStep(const Json& v, const std::string& place, Checker& c) { checkHost(v, place, c); }

void changeHost(const Step& step, Run& run) {
  const Json& v = step.value;
  if (v.contains("position")) ++driveState().generation;
  host::configureHost(v);
  if (v.contains("running")) {
    if (v["running"].get<bool>()) startHostProgram(run.scenario);
    else endHostProgram();
  }
}

void checkGps(const Json& v, const std::string& place, Checker& c) {
  if (!c.isObject(v, place)) return;
  c.onlyKeys(v, place, {"status", "gpsd"});
  if (const Json* s = c.member(v, place, "status", true))
    c.isOneOf(*s, memberPlace(place, "status"), {"connected", "fix", "no fix", "no receiver", "lost"});
  if (const Json* g = c.member(v, place, "gpsd", true)) c.isNonEmptyString(*g, memberPlace(place, "gpsd"));
}

void reportGps(const Step& step, Run&) { dev::device().emit("gps", step.value); }

// A `drive {track}`'s file, read before the run starts; its points are
// looked up by the step's place when it runs.
void loadDriveTrack(const Step& step, const Scenario& scenario) {
  if (!step.value.contains("track")) return;
  std::filesystem::path name = std::filesystem::u8path(step.value["track"].get<std::string>());
  std::filesystem::path file = scenario.folder / name;
  std::string place = shownPath(scenario.file) + ": " + step.place + ".drive.track: ";
  // Only from the scenario's folder and below, links resolved.
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !liesInside(file, scenario.folder))
    throw std::runtime_error(place + "expected a track in the scenario's folder or below, got " +
                             step.value["track"].dump());
  TrackOptionTexts texts;
  const Json& v = step.value;
  if (v.contains("speedKmh")) texts.speedKmh = v["speedKmh"].get<double>();
  if (v.contains("date")) texts.date = v["date"].get<std::string>();
  if (v.contains("trk")) texts.trk = v["trk"].is_string() ? v["trk"].get<std::string>() : v["trk"].dump();
  if (v.contains("from")) texts.from = v["from"].get<std::string>();
  if (v.contains("to")) texts.to = v["to"].get<std::string>();
  try {
    driveState().tracks[step.place] = readOneDrive(file, trackReadOptions(texts, DRIVE_STEP_FIELDS));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(place + e.what());
  }
}

}  // namespace

void addPositionSteps(std::vector<StepKind>& table) {
  table.push_back({"position", checkPositionStep, showPosition});
  table.push_back({"drive", checkDrive, drive, loadDriveTrack});
  table.push_back({"host", checkHostStep, changeHost});
  table.push_back({"gps", checkGps, reportGps});
}

}  // namespace sim
