// replay_scenario.cpp - the scenario of a replay, built as JSON and then
// loaded like any scenario file (so it is checked the same way):
//   device   the chosen screen and ClearType, a storage card holding the
//            host's files (the track log goes to their "Map" folder), the
//            host's registry (MNAMV8, and LATWORLD: 1 for the world datum, 0
//            for the Tokyo datum), the points file under \My Documents, the
//            local time of the track's start (less the lead-in)
//   host     running from t = 0, showing the first point, indicator dark
//   answers  the first file dialog picks the points file; the track log's
//            notice is answered OK
//   timeline the tool in front at 2 s and command 40011 (track log on), the
//            host in front at 4 s; then for each segment of the track: the
//            indicator lit and the first point shown, a `drive` from each
//            point to the next over the time between them (a `position`
//            when two points share a time), and the indicator dark at the
//            segment's last point (so a segment of one point lights it for
//            no time at all). Between segments the read-outs keep the last
//            position, as a receiver without a fix does.
//   end      REPLAY_TAIL_MS after the last point.
// A live drive (serve --gpsd) has the same set-up with no track: the host
// shows no position until the first fix, and the drive has no end.
// The device's clock is set so that its local time agrees with the track's
// own times to the millisecond: the lead-in is lengthened by the fraction
// of a second the track starts at.
#include <fstream>

#include "core/device.h"
#include "programs/host/host_contract.h"
#include "replay/replay.h"
#include "resources/resource.h"
#include "track/track_time.h"

namespace sim {

namespace {

constexpr int TRACK_LOG_COMMAND = IDM_TRACK_LOG;
constexpr double PICK_AFTER_S = 1, TOOL_FRONT_AT_S = 2, NOTICE_AFTER_S = 1, HOST_FRONT_AT_S = 4;
// A device path holds at most 127 units in the tool; the folder takes 14.
constexpr size_t MAX_POINTS_NAME_BYTES = 100;

// An object of the members given, in their order, each moved in: the
// track's thousands of steps are built without an initializer list's copies.
Json object(std::initializer_list<std::pair<const char*, Json*>> members) {
  Json o(Json::value_t::object);
  for (const auto& [key, value] : members) o[key] = std::move(*value);
  return o;
}

Json position(const TrackPoint& p) {
  Json lon = p.lon, lat = p.lat;
  return object({{"lon", &lon}, {"lat", &lat}});
}

double seconds(int64_t ms) { return static_cast<double>(ms) / 1000.0; }

// The file's own name when the device takes it as it is, else "points.rcm".
std::string devicePointsName(const std::filesystem::path& file) {
  std::string name = pathText(file.filename());
  bool plain = !name.empty() && name.size() <= MAX_POINTS_NAME_BYTES && name != "." && name != "..";
  for (unsigned char c : name) plain = plain && c >= 0x20 && std::string("\\/:*?\"<>|").find(static_cast<char>(c)) == std::string::npos;
  return plain ? name : "points.rcm";
}

void checkPointsFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw ReplayInputError(file.string() + ": the points file does not exist or is not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ReplayInputError(file.string() + ": cannot read the points file");
}

}  // namespace

// Receivers and phones record WGS84, whatever they write it in; a Tokyo
// datum track is the exception and is named with --datum tokyo.
ReplayDatum defaultDatum(const Track&) { return ReplayDatum::World; }

namespace {

// The set-up every replay's scenario shares, the host showing `shown` (no
// position when null) with its indicator dark.
Json setUpScenario(const ReplayOptions& options, int64_t localStart, const Json& shown, const std::string& description) {
  checkPointsFile(options.points);
  ReplayDatum datum = options.datum.value_or(ReplayDatum::World);
  std::string pointsPath = std::string(REPLAY_POINTS_FOLDER) + devicePointsName(options.points);
  std::error_code ec;
  std::filesystem::path pointsFile = std::filesystem::absolute(options.points, ec);
  if (ec) pointsFile = options.points;

  const std::string hostKey = "HKCU\\" + dev::utf8(hostcontract::REGISTRY_KEY);
  Json device = {
      {"screen", {{"width", options.screenWidth}, {"height", options.screenHeight}}},
      {"clearType", options.clearType},
      {"storageCard", "Storage Card"},
      {"localTime", isoLocalText(localStart)},
      {"registry",
       {{{"key", hostKey}, {"name", dev::utf8(hostcontract::MAP_VALUE)}, {"string", REPLAY_HOST_MAIN_FILE}},
        {{"key", hostKey},
         {"name", dev::utf8(hostcontract::DATUM_VALUE)},
         {"dword", datum == ReplayDatum::World ? 1 : 0}}}},
      {"files",
       {{{"path", pointsPath}, {"from", pathText(pointsFile)}},
        {{"path", REPLAY_HOST_MAIN_FILE}, {"size", 0}},
        {{"path", REPLAY_MAP_FILE}, {"size", 0}}}},
  };
  Json timeline = Json::array();  // REPLAY_SET_UP_STEPS steps
  timeline.push_back({{"at", TOOL_FRONT_AT_S}, {"foreground", "tool"}});
  timeline.push_back({{"at", TOOL_FRONT_AT_S}, {"command", TRACK_LOG_COMMAND}});
  timeline.push_back({{"at", HOST_FRONT_AT_S}, {"foreground", "host"}});
  Json host = {{"running", true}, {"indicator", false}};
  if (!shown.is_null()) host["position"] = shown;
  return Json{
      {"description", description},
      {"device", device},
      {"host", host},
      {"answers",
       {{{"dialog", "open"}, {"pick", pointsPath}, {"after", PICK_AFTER_S}},
        {{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", NOTICE_AFTER_S}}}},
      {"timeline", timeline},
  };
}

}  // namespace

Json replayScenarioSetUp(const Track& track, const ReplayOptions& options) {
  if (track.points.empty()) throw ReplayInputError(track.file + ": the track is empty");
  Json scenario = setUpScenario(options, replayLocalStartMs(track), position(track.points.front()),
                                "Replay of " + track.file + " with the points of " + pathText(options.points));
  scenario["end"] = seconds(replayTrackStartMs(track) + track.durationMs() + REPLAY_TAIL_MS);
  return scenario;
}

Json liveDriveScenario(const ReplayOptions& options, int64_t localStartMs, const std::string& source) {
  return setUpScenario(options, localStartMs, Json(),
                       "Live drive from " + source + " with the points of " + pathText(options.points));
}

ReplayTrackSteps::ReplayTrackSteps(const Track& track) : track_(track), startMs_(replayTrackStartMs(track)) {}

size_t ReplayTrackSteps::count() const {
  const TrackPoints& pts = track_.points;
  size_t n = 0;
  for (size_t i = 0; i < pts.size(); ++i) n += track_.startsSegment(i) ? 2 : 1;
  return n;
}

std::optional<Json> ReplayTrackSteps::next() {
  const TrackPoints& pts = track_.points;
  if (pending_) {
    Json step = std::move(*pending_);
    pending_.reset();
    return step;
  }
  if (point_ >= pts.size()) return std::nullopt;
  size_t i = point_++;
  int64_t at = startMs_ + pts[i].ms;
  bool segmentStart = track_.startsSegment(i);
  bool segmentEnd = track_.endsSegment(i);
  Json when = seconds(at);
  Json step;
  if (segmentEnd) {
    Json dark = false;
    Json host = object({{"indicator", &dark}});
    step = object({{"at", &when}, {"host", &host}});
  } else if (int64_t dt = pts[i + 1].ms - pts[i].ms; dt == 0) {
    Json to = position(pts[i + 1]);
    step = object({{"at", &when}, {"position", &to}});
  } else {
    Json from = position(pts[i]), to = position(pts[i + 1]), taking = seconds(dt);
    Json drive = object({{"from", &from}, {"to", &to}, {"seconds", &taking}});
    step = object({{"at", &when}, {"drive", &drive}});
  }
  if (!segmentStart) return step;
  pending_ = std::move(step);
  Json lit = true, shown = position(pts[i]), again = seconds(at);
  Json host = object({{"indicator", &lit}, {"position", &shown}});
  return object({{"at", &again}, {"host", &host}});
}

Json replayScenario(const Track& track, const ReplayOptions& options) {
  Json scenario = replayScenarioSetUp(track, options);
  Json& timeline = scenario["timeline"];
  ReplayTrackSteps steps(track);
  while (std::optional<Json> step = steps.next()) timeline.push_back(std::move(*step));
  return scenario;
}

}  // namespace sim
