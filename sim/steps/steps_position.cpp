// steps_position.cpp - the steps that move or change the stand-in host:
//   position {lon, lat}            the read-outs show that position at once
//                                  (arc-milliseconds, or a read-out text
//                                  drawn as written, malformed ones too)
//   drive {from, to, seconds}      the position moves in a straight line
//   drive {track}                  the position follows a track file
//   host {...}                     any key of the scenario's `host` object
//
// A drive updates the read-outs once a second, as a receiver with one fix
// a second would: at the step's time and every 1000 ms after it, and once
// more exactly at its end when `seconds` is not whole. Each update shows
// from + (to - from) * elapsed / duration per coordinate, in 64-bit
// integers truncated toward zero, so the last one shows `to` exactly.
// A track file (beside the scenario) holds lines "seconds,lon,lat": the
// position shown from that many seconds after the step on, lon and lat as
// arc-milliseconds or well-formed read-out texts; blank lines and lines
// starting with '#' are skipped, the seconds must not decrease. Track
// files are read when the run is set up, so a bad one stops the run before
// anything happens.
//
// A later `position` or `drive` step, or a `host` step with a position,
// ends a drive in progress: its remaining updates are dropped.
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "core/device.h"
#include "scenario/host_schema.h"
#include "run/host_setup.h"
#include "programs/host/host.h"
#include "run/run.h"
#include "steps/steps.h"

namespace sim {

namespace {

constexpr uint64_t DRIVE_UPDATE_MS = 1000;

struct TrackPoint {
  uint64_t atMs = 0;  // after the step's time
  LONG lon = 0;
  LONG lat = 0;
};

struct DriveState {
  uint64_t generation = 0;  // bumped by every step that moves the host
  std::map<std::string, std::vector<TrackPoint>> tracks;  // by step place
};

DriveState& driveState() { return dev::device().module<DriveState>("sim.drive"); }

// A coordinate already checked: an integer, or a well-formed read-out.
LONG coordinateOf(const Json& v) {
  if (v.is_string()) return host::readoutValue(dev::utf16(v.get<std::string>())).value_or(0);
  return v.get<LONG>();
}

void checkPositionStep(const Json& v, const std::string& place, Checker& c) { checkPosition(v, place, c, false); }

void showPosition(const Step& step, Run&) {
  ++driveState().generation;
  host::setHostPosition(step.value);
}

void checkDrive(const Json& v, const std::string& place, Checker& c) {
  if (!c.isObject(v, place)) return;
  if (v.contains("track")) {
    c.onlyKeys(v, place, {"track"});
    c.isNonEmptyString(v["track"], memberPlace(place, "track"));
    return;
  }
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

// Shows one position of a drive unless a later step has taken over.
void scheduleUpdate(uint64_t at, uint64_t generation, LONG lon, LONG lat) {
  dev::device().schedule(at, 0, "drive", [generation, lon, lat] {
    if (driveState().generation == generation) host::setHostPosition(lon, lat);
  });
}

void drive(const Step& step, Run&) {
  DriveState& state = driveState();
  uint64_t generation = ++state.generation;
  uint64_t start = dev::device().now;
  if (step.value.contains("track")) {
    for (const TrackPoint& p : state.tracks[step.place]) scheduleUpdate(start + p.atMs, generation, p.lon, p.lat);
    return;
  }
  const Json& from = step.value["from"];
  const Json& to = step.value["to"];
  int64_t lon0 = coordinateOf(from["lon"]), lat0 = coordinateOf(from["lat"]);
  int64_t lon1 = coordinateOf(to["lon"]), lat1 = coordinateOf(to["lat"]);
  uint64_t duration = secondsToMs(step.value["seconds"]);
  for (uint64_t elapsed = 0;; elapsed += DRIVE_UPDATE_MS) {
    if (elapsed > duration) elapsed = duration;
    scheduleUpdate(start + elapsed, generation, static_cast<LONG>(between(lon0, lon1, elapsed, duration)),
                   static_cast<LONG>(between(lat0, lat1, elapsed, duration)));
    if (elapsed == duration) break;
  }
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

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// One coordinate of a track line; throws with what is wrong.
LONG trackCoordinate(const std::string& text) {
  if (text.empty()) throw std::runtime_error("a coordinate is empty");
  bool number = text.find_first_not_of("0123456789-") == std::string::npos;
  if (number) {
    size_t used = 0;
    long long v = 0;
    try {
      v = std::stoll(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
      throw std::runtime_error("expected arc-milliseconds, got \"" + text + "\"");
    return static_cast<LONG>(v);
  }
  std::optional<LONG> v = host::readoutValue(dev::utf16(text));
  if (!v) throw std::runtime_error("expected a read-out like 139°44′28.86 or arc-milliseconds, got \"" + text + "\"");
  return *v;
}

std::vector<TrackPoint> readTrack(const std::filesystem::path& file) {
  // Only a plain file: a device or a pipe would never end or block.
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("not a file: " + file.string());
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<TrackPoint> points;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    try {
      size_t c1 = text.find(','), c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
      if (c2 == std::string::npos || text.find(',', c2 + 1) != std::string::npos)
        throw std::runtime_error("expected \"seconds,lon,lat\"");
      std::string seconds = trimmed(text.substr(0, c1));
      size_t used = 0;
      double s = -1;
      try {
        s = std::stod(seconds, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != seconds.size() || !std::isfinite(s) || s < 0 || s > MAX_SCENARIO_SECONDS)
        throw std::runtime_error("expected seconds from 0 to " + std::to_string(static_cast<int>(MAX_SCENARIO_SECONDS)) +
                                 ", got \"" + seconds + "\"");
      TrackPoint p;
      p.atMs = static_cast<uint64_t>(std::llround(s * 1000.0));
      p.lon = trackCoordinate(trimmed(text.substr(c1 + 1, c2 - c1 - 1)));
      p.lat = trackCoordinate(trimmed(text.substr(c2 + 1)));
      if (!points.empty() && p.atMs < points.back().atMs) throw std::runtime_error("the seconds go back in time");
      points.push_back(p);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
    }
  }
  return points;
}

}  // namespace

void loadDriveTracks(const Scenario& scenario) {
  DriveState& state = driveState();
  for (const Step& step : scenario.timeline) {
    if (step.name != "drive" || !step.value.contains("track")) continue;
    std::filesystem::path name = std::filesystem::u8path(step.value["track"].get<std::string>());
    std::filesystem::path file = name.is_absolute() ? name : scenario.folder / name;
    try {
      state.tracks[step.place] = readTrack(file);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(scenario.file.string() + ": " + step.place + ".drive.track: " + e.what());
    }
  }
}

void addPositionSteps(std::vector<StepKind>& table) {
  table.push_back({"position", checkPositionStep, showPosition});
  table.push_back({"drive", checkDrive, drive});
  table.push_back({"host", checkHostStep, changeHost});
}

}  // namespace sim
