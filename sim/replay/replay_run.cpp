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
//   firings    the tool's stored distance of each row, looked at four
//              times a second: a change is a pass, and the steps whose
//              threshold lies between the two values (the tool's own
//              crossing rule) fired in it; a sound names only the last
//   boxes      every box the tool opened, from its opening to its answer
//   banners    whether each alert's banner was painted on its tick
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
#include <future>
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
#include "files/progress.h"
#include "points/tool_rows.h"
#include "replay/replay.h"
#include "replay/far_points.h"
#include "replay/screenshot_writer.h"
#include "report/alert_files.h"
#include "report/report_html.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "steps/steps.h"
#include "track/track_time.h"
#include "wtext.h"

namespace sim {

namespace {

// Progress is looked at this often, in parts of the whole run.
constexpr uint64_t PROGRESS_CHECKS = 1000;
// The tool's stored distances are looked at this often: several times
// between two of its once-a-second ticks.
constexpr uint64_t FIRING_LOOK_MS = 250;

template <size_t N>
std::string fieldText(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return dev::utf8(std::u16string(field, n));
}

// The level of an alarm sound's path, by the tool's own rule, or 0.
int alarmLevel(const std::string& path) { return alarmSoundLevel(wtext::utf16(path).c_str()); }

std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

class Collector {
 public:
  Collector(const ReplayOptions& options, ReplayResult& result, int64_t localStartMs)
      : options_(options), result_(result), localStartMs_(localStartMs), writer_(options.screenshotThread) {}

  // Waits for the screenshots' files; an alert whose file could not be
  // written has none, and the file is named among those not written.
  void finishScreenshots() {
    for (size_t index : writer_.finish()) {
      ReplayAlert& a = result_.alerts[index];
      result_.unwritten.push_back(shownPath(alertScreenshot(options_.outDir, a)) + ": writing failed");
      a.shot = 0;
    }
  }

  void take(const Json& e) {
    const std::string& name = e["event"].get_ref<const std::string&>();
    if (name == "sound") sound(e);
    else if (name == "banner") banner(e);
    else if (name == "list") list(e);
    else if (name == "file") logLine(e);
    else if (name == "box") box(e);
  }

  // The rows' stored distances against those of the last look: the steps
  // of each row whose threshold the change crossed inward fired.
  void lookAtFirings() {
    size_t rows = std::min(result_.points.size(), static_cast<size_t>(LAST_DISTANCE_COUNT - 1));
    rows = std::min(rows, WATCHED_POINTS);
    if (stored_.size() < rows) stored_.resize(rows, 0);
    if (AppState.currentLon != 0 && AppState.currentLat != 0) here_ = {AppState.currentLon, AppState.currentLat};
    // The tool stores its distances once a tick: most looks find them all
    // as they were.
    if (std::equal(stored_.begin(), stored_.begin() + static_cast<std::ptrdiff_t>(rows), AppState.lastDistance)) return;
    for (size_t i = 0; i < rows; ++i) {
      LONG n = AppState.lastDistance[i], prev = stored_[i];
      if (n == prev) continue;
      stored_[i] = n;
      if (n >= prev) continue;
      const Ladder& ladder = ladderOf(result_.points[i].style);
      if (n >= ladder.outermost) continue;  // beyond every threshold
      for (int k = 0; k < ladder.count; ++k)
        if (prev > ladder.steps[k].threshold && n < ladder.steps[k].threshold) fired(i, static_cast<size_t>(k));
    }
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
      takeScreenshot(index);
      // The drive's last screenshot: its writer lets its captures go now,
      // not when a long drive ends hours later.
      if (index + 1 == options_.maxScreenshots) finishScreenshots();
    };
    if (d.current) d.current->threadCalls.push_back(shot);
    else d.schedule(d.now(), 0, "alert screenshot", shot);
  }

  void banner(const Json& e) {
    stylesPainted |= e.value("style", 0) == 1 ? 2 : 1;
    if (!result_.alerts.empty() && result_.alerts.back().ms == dev::device().now()) result_.alerts.back().bannerPainted = true;
  }

  // A box is told of as it opens, with the time it stays open for its
  // scripted answer.
  void box(const Json& e) {
    uint64_t now = dev::device().now();
    const Json after = e.value("after", Json());
    uint64_t open = after.is_number() ? static_cast<uint64_t>(std::llround(after.get<double>() * 1000.0)) : 0;
    result_.boxes.push_back({now, after.is_number() ? now + open : 0, e.value("text", "")});
  }

  // The pass was the last alert's when it came since the last look (its
  // time and position are the pass's own); else it fired no sound (a row
  // before the one announced) and is placed at this look.
  void fired(size_t row, size_t step) {
    std::vector<std::vector<ReplayFiring>>& rowFirings = result_.firings[row];
    if (rowFirings.size() <= step) rowFirings.resize(step + 1);
    uint64_t now = dev::device().now();
    ReplayFiring f{now, here_.first, here_.second};
    if (!result_.alerts.empty() && result_.alerts.back().ms + FIRING_LOOK_MS > now) {
      const ReplayAlert& a = result_.alerts.back();
      f = {a.ms, a.lon, a.lat};
    }
    rowFirings[step].push_back(f);
  }

  void takeScreenshot(size_t index) {
    ReplayAlert& a = result_.alerts[index];
    a.shot = static_cast<uint32_t>(index + 1);
    std::filesystem::path file = alertScreenshot(options_.outDir, a);
    // The screen as it is now, its file written by the writer (on its
    // thread, or at once).
    std::optional<dev::ScreenCapture> capture = dev::captureScreen(nullptr, writer_.spare());
    if (!capture) {
      a.shot = 0;
      return;
    }
    dev::device().emit("screenshot", Json{{"path", file.string()}});
    writer_.add(std::move(*capture), std::move(file), index);
  }

  void list(const Json& e) {
    auto rows = e.find("rows");
    if (rows == e.end() || !rows->is_array()) return;
    result_.points.clear();
    for (const Json& row : *rows)
      if (row.is_string())
        if (std::optional<ReplayPoint> p = pointFromRow(row.get<std::string>())) result_.points.push_back(*p);
    // A load clears the tool's stored distances, and its firings start anew.
    stored_.assign(std::min(result_.points.size(), WATCHED_POINTS), 0);
    result_.firings.assign(result_.points.size(), {});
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
  ScreenshotWriter writer_;
  std::vector<LONG> stored_;           // each row's distance at the last look

  // The ladder of each style, made once (the rules give the same steps each time).
  struct Ladder {
    LadderStep steps[MAX_LADDER_STEPS];
    int count = -1;
    LONG outermost = 0;  // the largest threshold
  };
  Ladder ladders_[STYLE_COUNT + 1];  // the last for a style past the known ones
  const Ladder& ladderOf(int style) {
    Ladder& ladder = ladders_[style >= 0 && style < STYLE_COUNT ? style : STYLE_COUNT];
    if (ladder.count < 0 || (style < 0 || style >= STYLE_COUNT)) {
      ladder.count = ladderSteps(style, ladder.steps);
      ladder.outermost = 0;
      for (int k = 0; k < ladder.count; ++k) ladder.outermost = std::max(ladder.outermost, ladder.steps[k].threshold);
    }
    return ladder;
  }
  std::pair<int32_t, int32_t> here_;   // the tool's last position read
};

void scheduleFiringLooks(Collector& collector) {
  struct Chain {
    static void next(Collector& c, uint64_t at) {
      dev::device().schedule(at, 0, "firing look", [&c, at] {
        c.lookAtFirings();
        next(c, at + FIRING_LOOK_MS);
      });
    }
  };
  Chain::next(collector, FIRING_LOOK_MS / 2);
}

// A repaint at every track point's time, in sequence numbers kept for them
// all: one waits at a time and schedules the next as it runs.
struct RepaintChain {
  const Track& track;
  Collector& collector;
  uint64_t startMs, firstSeq;
  void schedule(size_t k) const {
    if (k >= track.points.size()) return;
    dev::device().scheduleInSequence(startMs + static_cast<uint64_t>(track.points[k].ms), firstSeq + k, 0,
                                     "map redraw", [this, k] {
                                       schedule(k + 1);
                                       int styles = collector.stylesPainted;
                                       if (styles == 0 || (styles != 3 && AppState.alertCountdown > 0)) return;
                                       collector.stylesPainted = 0;
                                       host::repaintHost();
                                     });
  }
};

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

// The scenario, readable: one timeline step a line, the track's steps
// written as they are made.
void writeScenario(std::ostream& o, const Json& scenario, const Track& track) {
  o << "{\n";
  bool first = true;
  for (auto it = scenario.begin(); it != scenario.end(); ++it) {
    o << (first ? "" : ",\n") << "  " << Json(it.key()).dump() << ": ";
    first = false;
    if (it.key() != "timeline") {
      o << it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
      continue;
    }
    o << "[";
    bool firstStep = true;
    auto line = [&](const Json& step) {
      o << (firstStep ? "\n" : ",\n") << "    " << step.dump();
      firstStep = false;
    };
    for (const Json& step : it.value()) line(step);
    ReplayTrackSteps steps(track);
    while (std::optional<Json> step = steps.next()) line(*step);
    o << "\n  ]";
  }
  o << "\n}\n";
}

void copyPointsBeside(const std::filesystem::path& points, const std::filesystem::path& copy) {
  std::string bytes;
  try {
    bytes = readInputFile(points, MAX_COPIED_FILE_BYTES, "custom information file");
  } catch (const InputFileError& e) {
    throw ReplayInputError(e.what());
  }
  if (std::string problem = writeWholeFile(copy, bytes); !problem.empty())
    throw ReplayInputError(shownPath(copy) + ": cannot write the file: " + problem);
}

// replay.json and the copy of the points file it plays (beside it),
// written on a thread of their own while the drive goes on, or at once
// where the replay keeps to one thread (a failure then refuses the
// replay). replay.json is opened at once: a file that cannot be made is
// refused before anything runs. The writing is waited for by finish(), or
// by the end of the object, so the files are whole on disk however the
// replay ends.
class ScenarioFilesWriter {
 public:
  ScenarioFilesWriter(const Json& scenario, const Track& track, const std::filesystem::path& file,
                      const std::filesystem::path& points, const std::filesystem::path& pointsCopy, bool onThread)
      : file_(file), out_(std::make_unique<OutFile>(file, OutFile::Whole)) {
    if (!out_->ok()) throw ReplayInputError(shownPath(file) + ": cannot write the file: " + out_->openProblem());
    if (!onThread) {
      copyPointsBeside(points, pointsCopy);
      if (std::string problem = write(*out_, scenario, track); !problem.empty()) throw ReplayInputError(problem);
      return;
    }
    // The set-up's JSON is small (the track's steps are made as they are
    // written): the thread writes a copy of its own.
    written_ = std::async(std::launch::async, [this, scenario, &track, points, pointsCopy] {
      std::vector<std::string> problems;
      try {
        copyPointsBeside(points, pointsCopy);
      } catch (const ReplayInputError& e) {
        problems.push_back(e.what());
      }
      if (std::string problem = write(*out_, scenario, track); !problem.empty()) problems.push_back(problem);
      return problems;
    });
  }
  // None once the files are whole, else "FILE: writing failed: REASON"
  // for each.
  std::vector<std::string> finish() { return written_.valid() ? written_.get() : std::vector<std::string>(); }

 private:
  std::string write(OutFile& out, const Json& scenario, const Track& track) const {
    writeScenario(out.stream(), scenario, track);
    std::string problem = out.close();
    return problem.empty() ? problem : shownPath(file_) + ": writing failed: " + problem;
  }
  std::filesystem::path file_;
  std::unique_ptr<OutFile> out_;
  std::future<std::vector<std::string>> written_;  // declared last: its end waits for the writing first
};

// The set-up part of the scenario, checked by the loader like any
// scenario file. The user's points file is named on the command line and
// so may lie anywhere: its entry is taken out before the check (which
// allows only files beside a scenario) and put back as it is.
Scenario loadReplayScenario(Json&& json, const std::filesystem::path& file, const std::filesystem::path& points) {
  Json fromEntries = Json::array(), otherEntries = Json::array();
  for (const Json& f : json["device"].value("files", Json::array()))
    (f.contains("from") ? fromEntries : otherEntries).push_back(f);
  json["device"]["files"] = otherEntries;
  Scenario scenario;
  try {
    scenario = parseScenario(json.dump(-1, ' ', false, Json::error_handler_t::replace), shownPath(file),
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
  return scenario;
}

// The track's steps as the run plays them, made from points the track
// reader has checked already (so without going through the loader's
// check); index is the step's place in the whole timeline.
Step replayStep(Json&& json, size_t index) {
  Step step;
  step.atMs = static_cast<uint64_t>(std::llround(json["at"].get<double>() * 1000.0));
  step.place = "timeline[" + std::to_string(index) + "]";
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() == "at") continue;
    step.name = it.key();
    step.kind = findStepKind(step.name);
    step.value = std::move(it.value());
  }
  if (!step.kind) throw std::logic_error(step.place + ": no step kind \"" + step.name + "\"");
  return step;
}

}  // namespace

// The sound the tool plays for the alert's level (ALARM_SOUND_FORMAT), as a
// text that lasts (a drive's thousands of alerts share them).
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

const std::vector<std::string>& replayFileNames() {
  static const std::vector<std::string> NAMES = {"replay.json",   REPLAY_POINTS_COPY, "report.html",
                                                 ALERTS_CSV_FILE, ALERTS_GPX_FILE,    REPLAY_INTERRUPTED_NOTE};
  return NAMES;
}

std::future<PointsFileCheck> startPointsCheck(const std::filesystem::path& points, bool onThread) {
  return std::async(onThread ? std::launch::async : std::launch::deferred,
                    [points] { return checkPointsFile(points, pathText(points)); });
}

ReplayResult runReplay(const Track& track, const ReplayOptions& options) {
  return runReplay(track, options, startPointsCheck(options.points, false));
}

ReplayResult runReplay(const Track& track, const ReplayOptions& options, std::future<PointsFileCheck> pointsCheck) {
  PointsFileCheck points = pointsCheck.get();
  Json json = replayScenarioSetUp(track, options);
  if (options.adjustScenario) options.adjustScenario(json);
  if (!points.problem.empty()) throw ReplayInputError(points.problem);
  std::vector<std::filesystem::path> inputs = {options.points, std::filesystem::path(track.file)};
  // What an earlier replay left is removed, and only that: the names are
  // claimed first, which refuses a file of one of them someone else made.
  const std::vector<std::string>& written = replayFileNames();
  // The folder is claimed, its device/ and alerts/ folders with it, and
  // held until the replay ends.
  std::optional<OutFolderClaim> claim;
  // What an earlier replay left (alerts/ with hundreds of screenshots,
  // device/, the report) is moved out of the way at once and removed while
  // the drive goes on (in turn where the replay keeps to one thread), gone
  // before the replay ends. The trash ends before the claim.
  OutFolderTrash trash(options.outDir);
  try {
    claim.emplace(options.outDir, written, std::vector<std::string>{"alerts", "device"});
    if (options.screenshots) freshOutFolder(options.outDir, "alerts", inputs, &trash);
    freshOutFolder(options.outDir, "device", inputs, &trash);
  } catch (const OutFolderError& e) {
    throw ReplayInputError(e.what());
  }
  std::error_code ec;
  for (const std::string& name : written)
    if (name != "replay.json" && !trash.take(name)) std::filesystem::remove(options.outDir / name, ec);
  trash.remove(options.screenshotThread);
  // replay.json plays again with `run`, which copies only files beside a
  // scenario: the points file is copied beside it.
  for (Json& f : json["device"]["files"])
    if (f.contains("from")) f["from"] = REPLAY_POINTS_COPY;
  ScenarioFilesWriter scenarioFiles(json, track, options.outDir / "replay.json", options.points,
                                    options.outDir / REPLAY_POINTS_COPY, options.screenshotThread);
  Scenario scenario = loadReplayScenario(std::move(json), options.outDir / "replay.json", options.points);
  json = nullptr;

  ReplayResult result;
  if (!points.warning.empty()) result.warnings.push_back(points.warning);
  result.datum = options.datum.value_or(defaultDatum(track));
  {
    std::vector<ReplayPoint> listed;
    for (const std::string& row : points.rows)
      if (std::optional<ReplayPoint> p = pointFromRow(row)) listed.push_back(*p);
    if (std::optional<std::string> far = farFromEveryPoint(track, result.datum, listed))
      result.warnings.insert(result.warnings.begin(), *far);
  }
  int64_t localStartMs = parseIsoDateTime(scenario.device.localTime)->ms;
  Collector collector(options, result, localStartMs);
  uint64_t totalMs = scenario.endMs.value_or(0);
  ProgressBar bar(options.progress, totalMs, "replay");
  RunOptions run;
  run.outDir = options.outDir;
  run.events = options.events;
  run.keepEvents = false;
  run.inputs = inputs;
  ReplayTrackSteps trackSteps(track);
  size_t nextIndex = scenario.timeline.size();
  run.laterSteps = StepSource{trackSteps.count(), [&trackSteps, &nextIndex]() -> std::optional<Step> {
                                std::optional<Json> step = trackSteps.next();
                                if (!step) return std::nullopt;
                                return replayStep(std::move(*step), nextIndex++);
                              }};
  std::optional<RepaintChain> repaints;
  run.beforeStart = [&] {
    dev::Device& d = dev::device();
    d.eventSinks.push_back([&collector](const Json& e) { collector.take(e); });
    repaints.emplace(RepaintChain{track, collector, static_cast<uint64_t>(replayTrackStartMs(track)),
                                  d.reserveSequence(track.points.size())});
    repaints->schedule(0);
    scheduleFiringLooks(collector);
    if (options.progress) scheduleProgress(bar, totalMs);
    if (options.interrupted) scheduleInterruptCheck(options.interrupted);
  };
  auto started = std::chrono::steady_clock::now();
  RunResult played = runScenario(scenario, run);
  collector.finishScreenshots();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (std::string& problem : scenarioFiles.finish()) result.unwritten.push_back(std::move(problem));
  if (std::string problem = trash.finish(); !problem.empty())
    result.warnings.push_back(problem + " (what an earlier replay left there)");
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
  // The report last: a report in the folder is one of a whole replay. The
  // alerts' measures are worked out once for the page and the alert files;
  // the alert files are written on a thread of their own while the page is
  // made (in turn where the replay keeps to one thread), and are whole
  // before the page takes its name.
  if (options.report) {
    const std::launch how = options.screenshotThread ? std::launch::async : std::launch::deferred;
    AlertMeasuresWork measures = std::async(how, [&] { return alertMeasures(track, result.datum, result); }).share();
    auto alertFiles = std::async(
        how, [&, measures] { return writeAlertFiles(options.outDir, result, measures.get(), options.csvCp932); });
    std::vector<std::string> unwritten;
    auto alertFilesDone = [&] {
      if (alertFiles.valid()) unwritten = alertFiles.get();
    };
    result.report = writeReplayReport(track, options, result, &result.reportProblem, alertFilesDone, measures);
    alertFilesDone();
    for (std::string& problem : unwritten) result.unwritten.push_back(std::move(problem));
  }
  return result;
}

}  // namespace sim
