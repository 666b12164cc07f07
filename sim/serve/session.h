// session.h - a served session: the device runs a scenario on a thread of
// its own, paced to the wall clock at a chosen speed, while the page's
// requests come in on the server's threads. The two meet only here: the
// server hands in the person's inputs, the device thread carries them out
// at the start of its next slice and publishes what the page shows (the
// state, the event log, a copy of the screen's pixels). Nothing outside the
// device thread touches the device. A frame thread of the session turns the
// latest copy of the screen into PNG bytes; a copy it has not taken yet is
// replaced by a newer one, so the device never waits for the encoding and
// the page is never sent a stale screen.
#ifndef VTALARM_SIM_SERVE_SESSION_H
#define VTALARM_SIM_SERVE_SESSION_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenario/scenario.h"
#include "serve/way_driven.h"

namespace sim {

// Device time between two looks of the device thread at the wall clock and
// at the person's inputs.
inline constexpr uint64_t SERVE_SLICE_MS = 50;
// The same at --speed max, where a slice passes in well under a millisecond
// of wall time and every look costs the device time.
inline constexpr uint64_t SERVE_MAX_SPEED_SLICE_MS = 1000;
// The screen is copied for the page at most this often (wall time).
inline constexpr std::chrono::milliseconds SERVE_FRAME_INTERVAL{16};
// The points the page plots, [name, lon, lat, rings], from the tool's list
// rows: split as the tool splits them, so a row the tool skips is not
// shown; rings are the thresholds of the point's ladder, widest first, in
// the tool's proximity measure.
Json servedPoints(const std::vector<std::u16string>& rows);
// The speeds a session offers; 0 is "max" (no pacing).
inline constexpr int SERVE_SPEEDS[] = {1, 2, 5, 10, 60, 0};
// The session keeps the latest this many events (a ring, each as its JSON
// text, a few hundred bytes: about 2 MB in all, however long the session
// runs); the page is sent them when it connects, and /log serves them. The
// device keeps none of its own: a saved session is made from the person's
// inputs, not from the events.
inline constexpr size_t SERVE_EVENT_RING = 5000;
// How long an input waits for the device thread to take it; one not taken
// by then is withdrawn (never carried out later, never saved).
inline constexpr std::chrono::milliseconds SERVE_INPUT_TIMEOUT{10'000};

bool isServeSpeed(int speed);

// One thing the person did, as the timeline step a saved scenario holds.
struct LiveStep {
  uint64_t atMs = 0;
  std::string name;
  Json value;
};

// A saved session's folder: SAVED_SESSION_PREFIX and a number, in the
// session's output folder; the scenario in it is SAVED_SESSION_FILE.
inline constexpr const char* SAVED_SESSION_PREFIX = "session-";
inline constexpr const char* SAVED_SESSION_FILE = "session.json";
inline constexpr int MAX_SAVED_SESSIONS = 9999;

// A file a saved session reads, and the plain name of its copy beside it.
struct SavedInput {
  std::filesystem::path file;
  std::string name;
};

// Renames the files the saved scenario reads (device files' "from", a
// drive's "track"; named from folder, the scenario's own) to plain names of
// copies beside it; inputs, if given, gets each file and its name.
void renameSavedInputs(Json& saved, const std::filesystem::path& folder, std::vector<SavedInput>* inputs);

// A box or dialog the person answered, as a saved scenario's answer.
struct LiveAnswer {
  uint64_t openedMs = 0;  // orders the answers as their boxes opened
  Json answer;            // the scenario's answer object
};

struct ServeSnapshot {
  uint64_t frame = 0;     // counts screen changes
  std::string png;        // the screen
  Json state;             // what the page shows beside the screen
  uint64_t eventsEnd = 0; // events published so far (all time)
};

// One event of the ring, as its JSON text.
using SharedEvent = std::shared_ptr<const std::string>;

class ServeSession {
 public:
  using Clock = std::chrono::steady_clock;
  // source: the scenario's JSON as written (what a saved session starts
  // from); scenario: the same, loaded.
  ServeSession(Json source, Scenario scenario, int speed, bool paused);
  ~ServeSession();
  ServeSession(const ServeSession&) = delete;
  ServeSession& operator=(const ServeSession&) = delete;

  // Screenshots and the device's files go here (else as for `run`).
  void setOutDir(const std::filesystem::path& dir);
  // How long an input waits to be taken (SERVE_INPUT_TIMEOUT).
  void setInputTimeout(std::chrono::milliseconds timeout) { inputTimeout_ = timeout; }
  void start();
  // Ends the run (the device halts) and waits for the device thread.
  void stop();

  // ---- from the server's threads ----
  // An input of the page: {"kind": "key"|"tap"|"foreground"|"power"|
  // "position"|"command"|"answer", ...}. Gives "" when taken, else why not
  // (one line). An input the device thread has not taken within the input
  // timeout is withdrawn and refused.
  std::string submit(const Json& input);
  // {"speed": 1|2|5|10|60|"max"}, {"paused": bool}, {"step": bool}: all or
  // nothing; "" when done, else why not.
  std::string control(const Json& request);
  // A step of the world beside the page (a receiver's position through
  // gpsd: a `host`, `position` or `gps` step): carried out on the device
  // thread at its next look, in order with the page's inputs, and kept as
  // a step of a saved session. shown becomes what the state shows of the
  // receiver ("gps"), a fix's with the system clock when the device took
  // it ("appliedMs"). Does not wait.
  void worldStep(const std::string& kind, const Json& value, const Json& shown);
  // A drive that ends: the device time of its track's last point, which
  // the page shows as the drive's end (the session goes on).
  void setDriveEnd(uint64_t ms) { driveEndMs_ = ms; }
  // The session as a scenario file's JSON, naming the files it reads by
  // the plain names of their copies (inputs gets them); waits for the
  // device thread.
  Json saveScenario(std::vector<SavedInput>* inputs = nullptr);
  // Writes the session into a new folder of the output folder, with a copy
  // of each file it reads: `run` plays the file it gives. Throws
  // std::runtime_error with the file and the problem when it cannot.
  std::filesystem::path saveSession();
  // The events of the ring, oldest first; *first gets the all-time index
  // of the first.
  Json eventLog(uint64_t* first = nullptr);

  // Waits until the frame, the state or the events move past what the
  // caller has seen, or the timeout passes. stateWakes false: a new state
  // alone does not end the wait (a caller that sends states at a limited
  // rate), though the snapshot still carries it.
  ServeSnapshot waitForChange(uint64_t frameSeen, uint64_t stateSeen, uint64_t eventsSeen,
                              std::chrono::milliseconds timeout, uint64_t* stateVersion, bool stateWakes = true);
  // The way driven since the session began (WayDriven::json), as of the
  // latest state published: a page that opens mid-drive draws it first.
  Json wayDriven();
  // Events from index `from` (all time) on, at most `limit`.
  std::vector<SharedEvent> eventsFrom(uint64_t from, size_t limit, uint64_t* first);
  // Screen frames published so far (the benchmark counts them).
  uint64_t framesPublished();
  bool finished();

 private:
  struct Request {
    bool save = false;  // the saved scenario, else an input
    Json input;
    std::promise<std::string> done;
    bool world = false;  // a worldStep: input is {kind, value}, shown what the page sees of it
    Json shown;
  };
  // Queues r for the device thread and waits for its answer; one not taken
  // within timeout is withdrawn.
  std::string ask(const std::shared_ptr<Request>& r, std::chrono::milliseconds timeout);
  void moveUnpublished();        // under m_: the events since the last look into the ring
  void runDevice();
  void pace();                   // the device thread's slice action
  bool applyRequest();           // one request, on the device thread; true: the device was driven
  void applyInput(const Json& input, std::string& refusal);
  void applyWorldStep(const Request& r);
  // Checks a step (its problems named from `from`), keeps it for a saved
  // session and carries it out now: "" when done, else the first problem.
  std::string runStep(const std::string& kind, const Json& value, const char* from, const char* place);
  void publish(bool force);      // on the device thread
  void noteEvent(const Json& e); // the device's event sink
  void noteAmend(uint64_t seq, const Json& fields);
  void encodeFrames();           // the frame thread
  Json stateJson();  // the device's side of the state (the device thread)
  // The saved scenario: the source with the person's steps and answers and
  // an end at the current device time (saved_scenario.cpp).
  Json buildSavedScenario();

  struct Live;  // the device thread's own helpers

  Json source_;
  Scenario scenario_;
  std::optional<std::filesystem::path> outDir_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable changed_;   // the page's side waits on it
  std::condition_variable wake_;      // the device thread waits on it
  std::deque<std::shared_ptr<Request>> requests_;
  bool stopping_ = false;
  bool finished_ = false;
  std::string problem_;
  int speed_ = 1;
  bool paused_ = false;
  uint64_t stepUntilMs_ = 0;      // a single step runs until this time
  bool stepping_ = false;
  // Pacing: the device time that matched the wall time at the anchor.
  std::chrono::steady_clock::time_point anchorWall_;
  uint64_t anchorMs_ = 0;
  // Published (under m_).
  uint64_t frame_ = 0;
  std::string png_;
  uint64_t stateVersion_ = 0;
  Json state_;
  std::deque<SharedEvent> events_;  // the ring: the latest SERVE_EVENT_RING events
  WayDriven way_;                   // written by the device thread as it publishes
  std::vector<Json> pendingPatches_;  // answers filled in since the last look
  // Device thread only.
  std::chrono::steady_clock::time_point lastLook_{};
  std::map<uint64_t, Json> openRecords_;  // box/dialog events waiting for their answer, by seq
  std::deque<SharedEvent> unpublished_;   // events since the last look (at most a ring's worth)
  uint64_t unpublishedDropped_ = 0;       // and those of them passed over
  uint64_t firstSeq_ = 0;                 // the run's first event among the device's
  std::vector<uint32_t> spare_;       // the buffer the next copy of the screen goes into
  std::vector<LiveStep> steps_;
  std::vector<LiveAnswer> answers_;
  uint32_t toolPid_ = 0;
  bool running_ = false;
  uint64_t endMs_ = 0;                // device time at the end of the run
  Json exitCode_;
  uint64_t eventsTotal_ = 0;          // events published, all time (under m_)
  std::vector<Json> patches_;         // answers filled into events of the ring (under m_)
  std::chrono::milliseconds inputTimeout_ = SERVE_INPUT_TIMEOUT;
  std::unique_ptr<Live> live_;
  // The frame thread and its slot (under frameM_): the latest copy of the
  // screen that it has not taken yet.
  std::thread encoder_;
  std::mutex frameM_;
  std::condition_variable frameReady_;
  std::vector<uint32_t> pendingPixels_;  // the screen's colours (COLORREF)
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool pendingFrame_ = false;
  bool encoderStopping_ = false;
  Clock::time_point startWall_;  // the session's wall clock starts here
  bool worldDatum_ = false;      // the host shows WGS84, which the tool converts
  std::optional<uint64_t> driveEndMs_;
};

}  // namespace sim

#endif
