// replay_result.h - a replay as it was asked for and as it went: its
// options, the alerts with their screenshots, the tool's points, their
// firings, the boxes and the track log, and where the track lies on the
// device's clock. The replay (replay/replay.h) fills it; the report and the
// alert files are written from it alone.
#ifndef VTALARM_SIM_REPORT_REPLAY_RESULT_H
#define VTALARM_SIM_REPORT_REPLAY_RESULT_H

#include <csignal>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/shown_text.h"
#include "model/checker.h"
#include "points/points_datum.h"
#include "track/track_reader.h"

namespace sim {

// Device time before the track's first point: the tool starts, the file
// is picked at 1 s, the track log is switched on at 2 s (its notice
// answered at 3 s), the host is brought to the front at 4 s.
inline constexpr int64_t REPLAY_LEAD_IN_MS = 5000;
// The device's local time at the start of a track that tells none.
inline constexpr const char* REPLAY_DEFAULT_LOCAL_TIME = "2009-12-18T10:30:00";

// Screenshots are taken of this many alerts at most: a long drive past
// many points can raise thousands of alerts, and a report of the first
// thousand banners says all there is to see of them.
inline constexpr size_t REPLAY_MAX_SCREENSHOTS = 1000;

// A track's datum: one of the two a point's position may be given in.
using ReplayDatum = PointDatum;

struct ReplayOptions {
  std::filesystem::path points;          // the custom information file (.rcm)
  std::optional<ReplayDatum> datum;      // default: world (WGS84), GPX and CSV alike
  int screenWidth = 240;
  int screenHeight = 320;
  bool clearType = false;
  std::filesystem::path outDir = "out/replay";
  bool screenshots = true;               // a PNG of each alert's banner...
  size_t maxScreenshots = REPLAY_MAX_SCREENSHOTS;  // ...of the first this many
  // ...written on a thread of their own while the drive goes on, and the
  // report's larger parts worked out on threads of their own; off, the
  // drive writes each itself and the report is one thread's (what a
  // batch's drives do when they fill the cores between them).
  bool screenshotThread = true;
  bool report = true;                    // DIR/report.html
  std::ostream* progress = nullptr;      // a progress bar is drawn here, or none
  std::ostream* events = nullptr;        // JSON Lines of every event, or none
  std::string tiles;                     // a map tile URL template for the report, or none
  // alerts.csv in code page 932 instead of UTF-8 with a byte order mark,
  // for spreadsheet programs that read nothing else.
  bool csvCp932 = false;
  // A change made to the scenario's set-up (its JSON, before it is written
  // and loaded), for drives played with more than the track: a box the
  // user leaves open, the host's bottom bar gone, a failing call.
  std::function<void(Json&)> adjustScenario;
  // Set (by a signal handler) to stop the replay early; it is looked at
  // once a second of device time.
  const volatile std::sig_atomic_t* interrupted = nullptr;
};

// One alert: a monitor tick whose proximity pass fired (it played an
// alarm sound).
// (The fields are in an order that leaves no padding between them: a long
// drive keeps thousands.)
struct ReplayAlert {
  uint64_t ms = 0;            // device time
  int64_t localMs = 0;        // the device's local clock
  std::string text;           // the alert text, as the banner shows it
  int level = 0;              // 1 to 4, the number of the sound file
  int pointIndex = -1;        // the list row that fired last
  int32_t lon = 0, lat = 0;   // the tool's position (Tokyo datum)
  uint32_t shot = 0;          // its screenshot's number (alertScreenshot), 0 when none was taken
  bool bannerPainted = false; // the tool painted its banner on the alert's tick (the host's bottom bar was there)
  // The sound file played, "\Windows\Alarm<level>.wav".
  std::string_view sound() const;
};

// The screenshot of an alert in the replay's folder DIR:
// DIR/alerts/alert-NNN.png, NNN its number (three digits at least); empty
// when it has none.
std::filesystem::path alertScreenshot(const std::filesystem::path& outDir, const ReplayAlert& a);

// A drive's alerts, in order: thousands on a long drive, kept without
// the copying and the spare room of a growing array.
using ReplayAlerts = std::deque<ReplayAlert>;

// A point of the tool's list, as its row reads.
struct ReplayPoint {
  std::string name;
  int32_t lon = 0, lat = 0;   // arc-milliseconds, Tokyo datum
  int style = 0;              // STYLE_PLAIN, ... of alarm/alarm_rules.h
};

// A ladder step of a point firing: the tool's crossing rule passed on one
// of its passes (the sound and the banner name only the last step of a
// pass, and only its last row).
struct ReplayFiring {
  uint64_t ms = 0;            // device time of the pass
  int32_t lon = 0, lat = 0;   // the tool's position then (Tokyo datum)
};

// A box the tool had open: while it waits for an answer its ticks do not
// run, so nothing is read and nothing alarms.
struct ReplayBox {
  uint64_t fromMs = 0, toMs = 0;  // toMs 0: answered by hand (a served device), when is not known
  std::string text;
};

struct TrackLogSummary {
  std::string devicePath;     // empty: no line was written
  std::filesystem::path file; // the file under DIR/device
  size_t lines = 0;
  std::string first, last;    // without the line end
};

struct ReplayResult {
  int status = 0;             // 0 done; 1 a problem at run time
  std::string problem;
  std::vector<std::string> warnings;  // for the user (more points than the tool watches)
  ReplayDatum datum = ReplayDatum::World;
  ReplayAlerts alerts;
  std::vector<ReplayPoint> points;
  // By point (as `points`) and by ladder step (in the order of its
  // ladder): every firing of that step.
  std::vector<std::vector<std::vector<ReplayFiring>>> firings;
  std::vector<ReplayBox> boxes;
  TrackLogSummary trackLog;
  uint64_t deviceMs = 0;      // device time played
  double wallSeconds = 0;
  std::filesystem::path report;  // empty when none was written...
  std::string reportProblem;     // ...and why, when it could not be
  bool interrupted = false;      // stopped early by options.interrupted
  std::filesystem::path note;    // DIR/INTERRUPTED.txt when written
  // "FILE: writing failed[: REASON]" for each of the alert files, the
  // screenshots and the note that could not be written.
  std::vector<std::string> unwritten;
};

// The device's local time at t = 0 (whole seconds), and the device time of
// the track's first point: REPLAY_LEAD_IN_MS and the fraction of a second
// the track starts at, so that the device's clock agrees with the track's.
int64_t replayLocalStartMs(const Track& track);
int64_t replayTrackStartMs(const Track& track);

// A path as UTF-8 text: its bytes, those that are no UTF-8 written \xNN.
inline std::string pathText(const std::filesystem::path& p) { return shownPath(p); }

}  // namespace sim

#endif
