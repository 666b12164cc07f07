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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenario/scenario.h"

namespace sim {

// Device time between two looks of the device thread at the wall clock and
// at the person's inputs.
inline constexpr uint64_t SERVE_SLICE_MS = 50;
// The same at --speed max, where a slice passes in well under a millisecond
// of wall time and every look costs the device time.
inline constexpr uint64_t SERVE_MAX_SPEED_SLICE_MS = 1000;
// The screen is copied for the page at most this often (wall time).
inline constexpr std::chrono::milliseconds SERVE_FRAME_INTERVAL{16};
// The points the page plots, [name, lon, lat], from the tool's list rows:
// split as the tool splits them, so a row the tool skips is not shown.
Json servedPoints(const std::vector<std::u16string>& rows);
// The speeds a session offers; 0 is "max" (no pacing).
inline constexpr int SERVE_SPEEDS[] = {1, 2, 5, 10, 60, 0};
// The page is sent at most this many of the latest events when it connects.
inline constexpr size_t SERVE_EVENT_BACKLOG = 5000;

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

using SharedEvent = std::shared_ptr<const Json>;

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
  void start();
  // Ends the run (the device halts) and waits for the device thread.
  void stop();

  // ---- from the server's threads ----
  // An input of the page: {"kind": "key"|"tap"|"foreground"|"power"|
  // "position"|"command"|"answer", ...}. Gives "" when taken, else why not.
  std::string submit(const Json& input);
  std::string control(const Json& request);  // {"speed"}, {"paused"}, {"step": true}
  // A step of the world beside the page (a receiver's position through
  // gpsd: a `host`, `position` or `gps` step): carried out on the device
  // thread at its next look, in order with the page's inputs, and kept as
  // a step of a saved session. shown becomes what the state shows of the
  // receiver ("gps"), a fix's with the system clock when the device took
  // it ("appliedMs"). Does not wait.
  void worldStep(const std::string& kind, const Json& value, const Json& shown);
  // The session as a scenario file's JSON, naming the files it reads by
  // the plain names of their copies (inputs gets them); waits for the
  // device thread.
  Json saveScenario(std::vector<SavedInput>* inputs = nullptr);
  // Writes the session into a new folder of the output folder, with a copy
  // of each file it reads: `run` plays the file it gives. Throws
  // std::runtime_error with the file and the problem when it cannot.
  std::filesystem::path saveSession();
  // Every event of the run so far (the device's record), for the test.
  Json eventLog();

  // Waits until the frame, the state or the events move past what the
  // caller has seen, or the timeout passes. stateWakes false: a new state
  // alone does not end the wait (a caller that sends states at a limited
  // rate), though the snapshot still carries it.
  ServeSnapshot waitForChange(uint64_t frameSeen, uint64_t stateSeen, uint64_t eventsSeen,
                              std::chrono::milliseconds timeout, uint64_t* stateVersion, bool stateWakes = true);
  // Events from index `from` (all time) on, at most `limit`.
  std::vector<SharedEvent> eventsFrom(uint64_t from, size_t limit, uint64_t* first);
  // Screen frames published so far (the benchmark counts them).
  uint64_t framesPublished();
  bool finished();

 private:
  struct Request {
    Json input;
    std::promise<std::string> done;
    bool world = false;  // a worldStep: input is {kind, value}, shown what the page sees of it
    Json shown;
  };
  void runDevice();
  void pace();                   // the device thread's slice action
  bool applyRequest();           // one request, on the device thread; true: the device was driven
  void applyInput(const Json& input, std::string& refusal);
  void applyWorldStep(const Request& r);
  void publish(bool force);      // on the device thread
  void encodeFrames();           // the frame thread
  Json stateJson();
  // The saved scenario: the source with the person's steps and answers and
  // an end at the current device time (saved_scenario.cpp).
  Json buildSavedScenario();
  Json runEvents();  // the device's record of this run, on the device thread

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
  std::deque<SharedEvent> events_;  // the latest events
  uint64_t eventsFirst_ = 0;    // all-time index of events_.front()
  // Device thread only.
  std::chrono::steady_clock::time_point lastLook_{};
  std::vector<uint64_t> openRecords_;  // box/dialog events waiting for their answer
  std::vector<SharedEvent> unpublished_;  // events since the last look
  std::vector<uint32_t> spare_;       // the buffer the next copy of the screen goes into
  size_t firstEvent_ = 0;             // the run's first event in the device's record
  std::vector<LiveStep> steps_;
  std::vector<LiveAnswer> answers_;
  uint32_t toolPid_ = 0;
  bool running_ = false;
  std::vector<Json> finalEvents_;     // the record, once the run is over
  uint64_t endMs_ = 0;                // device time at the end of the run
  Json exitCode_;
  uint64_t eventsTotal_ = 0;          // events published, all time
  std::vector<Json> patches_;         // answers filled into earlier events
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
};

}  // namespace sim

#endif
