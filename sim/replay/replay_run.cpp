// replay_run.cpp - playing a replay: the scenario of replay_scenario.cpp is
// loaded and run, while a sink on the device's events collects what the
// report needs:
//   alerts     each alarm sound "\Windows\Alarm<n>.wav" is one firing pass
//              of the proximity evaluation; the tool's alert text, the row
//              that fired last and its position are taken from its state
//              at that moment, and a screenshot is taken right after the
//              tick, when the banner has been painted
//   points     the rows of the tool's point list, as last filled
//   track log  the lines appended to the log file
// and a progress bar follows the device's clock.
//
// A map program re-centres its map on every new fix, so whatever was
// painted over it is gone then. The stand-in host repaints only what it
// changes, so at a track point's time the replay has it repaint its whole
// screen (when in front) where that shows: when a banner the tool no longer
// paints is left on it (its countdown has run out), or banners of both
// styles have been painted since the last repaint (the one no longer
// painted stands at another height). A banner still being painted covers
// its older self exactly and needs none.
#include <algorithm>
#include <chrono>
#include <sstream>

#include "alarm/alarm_rules.h"
#include "app/app_state.h"
#include "core/device.h"
#include "files/input_file.h"
#include "files/out_file.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "gdi/screen.h"
#include "kernel/storage.h"
#include "points/point_row.h"
#include "programs/host/host.h"
#include "cli/progress.h"
#include "points/tool_rows.h"
#include "replay/replay.h"
#include "report/alert_files.h"
#include "report/report_html.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "steps/steps.h"
#include "track/track_time.h"

namespace sim {

namespace {

constexpr const char* ALARM_SOUND_PREFIX = "\\Windows\\Alarm";
constexpr const char* ALARM_SOUND_SUFFIX = ".wav";
// Progress is looked at this often, in parts of the whole run.
constexpr uint64_t PROGRESS_CHECKS = 1000;

template <size_t N>
std::string fieldText(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return dev::utf8(std::u16string(field, n));
}

// The n of "\Windows\Alarm<n>.wav", or 0.
int alarmLevel(const std::string& path) {
  std::string prefix = ALARM_SOUND_PREFIX, suffix = ALARM_SOUND_SUFFIX;
  if (path.size() != prefix.size() + 1 + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(prefix.size() + 1, suffix.size(), suffix) != 0)
    return 0;
  char digit = path[prefix.size()];
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

class Collector {
 public:
  Collector(const ReplayOptions& options, ReplayResult& result, int64_t localStartMs)
      : options_(options), result_(result), localStartMs_(localStartMs) {}

  void take(const Json& e) {
    const std::string& name = e["event"].get_ref<const std::string&>();
    if (name == "sound") sound(e);
    else if (name == "banner") stylesPainted |= e.value("style", 0) == 1 ? 2 : 1;
    else if (name == "list") list(e);
    else if (name == "file") logLine(e);
  }

  // Banner styles painted since the host's last repaint: 1 plain, 2 red.
  int stylesPainted = 0;

 private:
  void sound(const Json& e) {
    std::string path = e.value("path", "");
    int level = alarmLevel(path);
    if (level == 0) return;
    dev::Device& d = dev::device();
    ReplayAlert a;
    a.ms = d.now();
    a.localMs = localStartMs_ + static_cast<int64_t>(d.now());
    a.text = fieldText(AppState.alertText);
    a.level = level;
    a.sound = path;
    a.pointIndex = AppState.alertIndex;
    a.lon = AppState.currentLon;
    a.lat = AppState.currentLat;
    size_t index = result_.alerts.size();
    result_.alerts.push_back(a);
    if (!options_.screenshots || index >= options_.maxScreenshots) return;
    // A call on the tool's own thread runs as soon as the tick that fired
    // has returned, with its banner painted, before anything else due at
    // the same time (a move of the read-outs, a repaint) changes the screen.
    auto shot = [this, index] {
      char name[32];
      std::snprintf(name, sizeof name, "alert-%03zu.png", index + 1);
      std::filesystem::path file = options_.outDir / "alerts" / name;
      if (dev::writeScreenshot(file)) result_.alerts[index].screenshot = file;
    };
    if (d.current) d.current->threadCalls.push_back(shot);
    else d.schedule(d.now(), 0, "alert screenshot", shot);
  }

  void list(const Json& e) {
    auto rows = e.find("rows");
    if (rows == e.end() || !rows->is_array()) return;
    result_.points.clear();
    for (const Json& row : *rows)
      if (row.is_string())
        if (std::optional<ReplayPoint> p = pointFromRow(row.get<std::string>())) result_.points.push_back(*p);
  }

  void logLine(const Json& e) {
    std::string path = e.value("path", "");
    TrackLogSummary& log = result_.trackLog;
    if (log.devicePath.empty()) {
      log.devicePath = path;
      if (std::optional<std::filesystem::path> host = dev::hostPath(dev::utf16(path))) log.file = *host;
    }
    // A later switch-on writes a new file; the summary follows the newest.
    if (path != log.devicePath) {
      log = TrackLogSummary{};
      log.devicePath = path;
      if (std::optional<std::filesystem::path> host = dev::hostPath(dev::utf16(path))) log.file = *host;
    }
    std::string line = withoutLineEnd(e.value("line", ""));
    if (log.lines == 0) log.first = line;
    log.last = line;
    ++log.lines;
  }

  const ReplayOptions& options_;
  ReplayResult& result_;
  int64_t localStartMs_;
};

void scheduleRepaints(const Track& track, Collector& collector) {
  dev::Device& d = dev::device();
  uint64_t start = static_cast<uint64_t>(replayTrackStartMs(track));
  for (const TrackPoint& p : track.points)
    d.schedule(start + static_cast<uint64_t>(p.ms), 0, "map redraw", [&collector] {
      int styles = collector.stylesPainted;
      if (styles == 0 || (styles != 3 && AppState.alertCountdown > 0)) return;
      collector.stylesPainted = 0;
      host::repaintHost();
    });
}

void scheduleProgress(ProgressBar& bar, uint64_t totalMs) {
  uint64_t step = std::max<uint64_t>(1000, totalMs / PROGRESS_CHECKS);
  struct Chain {
    static void next(ProgressBar& bar, uint64_t at, uint64_t step) {
      dev::device().schedule(at, 0, "progress", [&bar, at, step] {
        bar.update(at);
        next(bar, at + step, step);
      });
    }
  };
  Chain::next(bar, 0, step);
}

// Once a second of device time: an interruption halts the device, which
// ends the run as at its end.
void scheduleInterruptCheck(const volatile std::sig_atomic_t* interrupted) {
  struct Chain {
    static void next(const volatile std::sig_atomic_t* flag, uint64_t at) {
      dev::device().schedule(at, 0, "interruption check", [flag, at] {
        if (*flag) dev::device().halt("interrupted");
        else next(flag, at + 1000);
      });
    }
  };
  Chain::next(interrupted, 0);
}

// What an interrupted replay left, and what it did not write.
std::filesystem::path writeInterruptedNote(const ReplayOptions& options, ReplayResult& result, uint64_t totalMs) {
  std::filesystem::path file = options.outDir / REPLAY_INTERRUPTED_NOTE;
  std::ostringstream note;
  note << "This replay was interrupted after " << durationText(result.deviceMs) << " of " << durationText(totalMs)
       << " of device time, with " << result.alerts.size() << (result.alerts.size() == 1 ? " alert" : " alerts")
       << " so far.\n"
       << "Written: replay.json (the scenario), device/ (the track log so far), alerts/ (the banners so far).\n"
       << "Missing: report.html, " << ALERTS_CSV_FILE << ", " << ALERTS_GPX_FILE
       << " and the rest of the drive. Run the replay again to have them.\n";
  if (std::string failed = writeWholeFile(file, note.str()); !failed.empty()) {
    result.unwritten.push_back(shownPath(file) + ": writing failed: " + failed);
    return {};
  }
  return file;
}

// The scenario, readable: one timeline step a line.
void writeScenarioFile(const Json& scenario, const std::filesystem::path& file) {
  OutFile out(file);
  if (!out.ok()) throw ReplayInputError(shownPath(file) + ": cannot write the file: " + out.openProblem());
  std::ostream& o = out.stream();
  o << "{\n";
  bool first = true;
  for (auto it = scenario.begin(); it != scenario.end(); ++it) {
    o << (first ? "" : ",\n") << "  " << Json(it.key()).dump() << ": ";
    first = false;
    if (it.key() != "timeline") {
      o << it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
      continue;
    }
    o << "[\n";
    for (size_t i = 0; i < it.value().size(); ++i)
      o << "    " << it.value()[i].dump() << (i + 1 < it.value().size() ? ",\n" : "\n");
    o << "  ]";
  }
  o << "\n}\n";
  if (std::string problem = out.close(); !problem.empty())
    throw ReplayInputError(shownPath(file) + ": writing failed: " + problem);
}

void copyPointsBeside(const std::filesystem::path& points, const std::filesystem::path& copy) {
  std::string bytes;
  try {
    bytes = readInputFile(points, MAX_COPIED_FILE_BYTES, "custom information file");
  } catch (const InputFileError& e) {
    throw ReplayInputError(e.what());
  }
  OutFile out(copy);
  if (out.ok()) out.stream() << bytes;
  if (std::string problem = out.close(); !problem.empty())
    throw ReplayInputError(shownPath(copy) + ": cannot write the file: " + problem);
}

// The scenario, checked by the loader like any scenario file. The steps
// that follow the track, made from points the track reader has checked
// already, are added without going through text: a long track has tens of
// thousands of them.
// Takes the scenario's JSON apart: the set-up is checked as any scenario
// is, and the track's steps are moved into the scenario one by one, so the
// JSON is gone once parsed and never held twice. The user's points file is
// named on the command line and so may lie anywhere: its entry is taken
// out before the check (which allows only files beside a scenario) and put
// back as it is.
Scenario loadReplayScenario(Json&& json, const std::filesystem::path& file, const std::filesystem::path& points) {
  Json steps = std::move(json["timeline"]);
  json["timeline"] = Json::array();
  Json fromEntries = Json::array(), otherEntries = Json::array();
  for (const Json& f : json["device"].value("files", Json::array()))
    (f.contains("from") ? fromEntries : otherEntries).push_back(f);
  json["device"]["files"] = otherEntries;
  size_t fixed = std::min(REPLAY_SET_UP_STEPS, steps.size());
  for (size_t i = 0; i < fixed; ++i) json["timeline"].push_back(steps[i]);
  const Json& head = json;
  Scenario scenario;
  try {
    scenario = parseScenario(head.dump(-1, ' ', false, Json::error_handler_t::replace), shownPath(file),
                             file.parent_path());
  } catch (const ScenarioError& e) {
    std::string text;
    for (const std::string& p : e.problems) text += (text.empty() ? "" : "\n") + p;
    throw ReplayInputError(text);
  }
  for (const Json& f : fromEntries) {
    FileEntry entry;
    entry.kind = FileEntry::Kind::From;
    entry.path = f["path"].get<std::string>();
    entry.from = points;
    entry.place = "device.files[" + std::to_string(scenario.device.files.size()) + "]";
    scenario.device.files.push_back(entry);
  }
  scenario.timeline.reserve(scenario.timeline.size() + steps.size() - fixed);
  for (size_t i = fixed; i < steps.size(); ++i) {
    Step step;
    step.atMs = static_cast<uint64_t>(std::llround(steps[i]["at"].get<double>() * 1000.0));
    step.place = "timeline[" + std::to_string(i) + "]";
    for (auto it = steps[i].begin(); it != steps[i].end(); ++it) {
      if (it.key() == "at") continue;
      step.name = it.key();
      step.kind = findStepKind(step.name);
      step.value = std::move(it.value());
    }
    steps[i] = nullptr;
    if (!step.kind) throw ReplayInputError(step.place + ": no step kind \"" + step.name + "\"");
    scenario.timeline.push_back(std::move(step));
  }
  return scenario;
}

}  // namespace

std::optional<ReplayPoint> pointFromRow(const std::string& row) {
  PointFields fields;
  if (!splitPointRow(dev::utf16(row).c_str(), &fields)) return std::nullopt;
  ReplayPoint p;
  p.name = dev::utf8(fields.name);
  p.lon = fields.lon;
  p.lat = fields.lat;
  p.style = pointStyle(fields.name);
  return p;
}

ReplayResult runReplay(const Track& track, const ReplayOptions& options) {
  Json json = replayScenario(track, options);
  PointsFileCheck points = checkPointsFile(options.points, pathText(options.points));
  if (!points.problem.empty()) throw ReplayInputError(points.problem);
  std::vector<std::filesystem::path> inputs = {options.points, std::filesystem::path(track.file)};
  // What an earlier replay left is removed, and only that: the names are
  // claimed first, which refuses a file of one of them someone else made.
  const std::vector<std::string> written = {"replay.json", REPLAY_POINTS_COPY, "report.html", "report.html.partial",
                                            ALERTS_CSV_FILE, ALERTS_GPX_FILE, REPLAY_INTERRUPTED_NOTE};
  try {
    prepareOutFolder(options.outDir);
    claimOutFiles(options.outDir, written);
    if (options.screenshots) freshOutFolder(options.outDir, "alerts", inputs);
  } catch (const OutFolderError& e) {
    throw ReplayInputError(e.what());
  }
  std::error_code ec;
  for (const std::string& name : written)
    if (name != "replay.json") std::filesystem::remove(options.outDir / name, ec);
  // replay.json plays again with `run`, which copies only files beside a
  // scenario: the points file is copied beside it.
  copyPointsBeside(options.points, options.outDir / REPLAY_POINTS_COPY);
  for (Json& f : json["device"]["files"])
    if (f.contains("from")) f["from"] = REPLAY_POINTS_COPY;
  writeScenarioFile(json, options.outDir / "replay.json");
  Scenario scenario = loadReplayScenario(std::move(json), options.outDir / "replay.json", options.points);

  ReplayResult result;
  if (!points.warning.empty()) result.warnings.push_back(points.warning);
  result.datum = options.datum.value_or(defaultDatum(track));
  int64_t localStartMs = parseIsoDateTime(scenario.device.localTime)->ms;
  Collector collector(options, result, localStartMs);
  uint64_t totalMs = scenario.endMs.value_or(0);
  ProgressBar bar(options.progress, totalMs, "replay");
  RunOptions run;
  run.outDir = options.outDir;
  run.events = options.events;
  run.keepEvents = false;
  run.inputs = inputs;
  run.beforeStart = [&] {
    dev::Device& d = dev::device();
    d.eventSinks.push_back([&collector](const Json& e) { collector.take(e); });
    scheduleRepaints(track, collector);
    if (options.progress) scheduleProgress(bar, totalMs);
    if (options.interrupted) scheduleInterruptCheck(options.interrupted);
  };
  auto started = std::chrono::steady_clock::now();
  RunResult played = runScenario(scenario, run);
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  bar.finish();
  result.status = played.status;
  result.problem = played.problem;
  result.deviceMs = played.deviceMs;
  if (options.interrupted && *options.interrupted) {
    result.interrupted = true;
    result.problem = "interrupted at " + durationText(result.deviceMs) + " of " + durationText(totalMs) +
                     " device time";
    result.status = 1;
    result.note = writeInterruptedNote(options, result, totalMs);
    return result;
  }
  // The report last: a report in the folder is one of a whole replay.
  if (options.report) {
    result.unwritten = writeAlertFiles(options.outDir, result);
    result.report = writeReplayReport(track, options, result, &result.reportProblem);
  }
  return result;
}

}  // namespace sim
