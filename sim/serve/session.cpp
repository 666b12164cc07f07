// session.cpp - the served session's device thread: the run of the
// scenario, the slice action that paces it to the wall clock and carries
// out the person's inputs, and what it publishes for the page; and the
// frame thread that encodes the screen copies it hands over.
#include "serve/session.h"

#include <algorithm>
#include <optional>

#include "alarm/alarm_rules.h"
#include "controls/controls.h"
#include "core/device.h"
#include "event_line.h"
#include "gdi/screen.h"
#include "gps/gpsd_client.h"
#include "input/input.h"
#include "points/points_datum.h"
#include "programs/host/host.h"
#include "programs/host/host_contract.h"
#include "replay/replay.h"
#include "run/run.h"
#include "serve/screen_png.h"
#include "steps/steps.h"
#include "user/modal.h"

namespace sim {

namespace {

constexpr uint64_t DRIVEN_WITHIN_MS = 2000;  // a position moved by the world this recently is driven

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Gives x, y, width and height instead of two corners: left 10, top 20, right 110, bottom 60
// becomes [10, 20, 100, 40].
Json rectJson(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// True when the scenario sets the host to show the world datum (LATWORLD
// 1), which the tool converts to the Tokyo datum of its points.
bool showsWorldDatum(const Json& source) {
  if (!source.is_object() || !source.contains("device") || !source["device"].is_object()) return false;
  const Json& registry = source["device"].value("registry", Json::array());
  for (const Json& v : registry)
    if (v.is_object() && dev::utf16(v.value("name", "")) == hostcontract::DATUM_VALUE && v.contains("dword")) return v["dword"] == 1;
  return false;
}

// The live input kinds that are timeline steps of the same name.
bool isStepInput(const std::string& kind) {
  return kind == "key" || kind == "tap" || kind == "foreground" || kind == "power" || kind == "position" ||
         kind == "command";
}

}  // namespace

bool isServeSpeed(int speed) {
  return std::find(std::begin(SERVE_SPEEDS), std::end(SERVE_SPEEDS), speed) != std::end(SERVE_SPEEDS);
}

struct ServeSession::Live {
  RunOptions options;
  std::unique_ptr<Run> run;
  uint64_t lastDrivenMs = 0;
  bool driven = false;
  LONG seenLon = 0, seenLat = 0;
  bool stepRequested = false;
  bool reanchor = true;
  Json gps;  // what the page is shown of the receiver; null without one
};

ServeSession::ServeSession(Json source, Scenario scenario, int speed, bool paused)
    : source_(std::move(source)), scenario_(std::move(scenario)), speed_(speed), paused_(paused),
      live_(std::make_unique<Live>()) {
  // The session runs until the person ends it, whatever end the file gave.
  scenario_.endMs.reset();
  worldDatum_ = showsWorldDatum(source_);
}

ServeSession::~ServeSession() { stop(); }

// Belongs before start(): the device thread reads these options without a lock.
void ServeSession::setOutDir(const std::filesystem::path& dir) {
  live_->options.outDir = dir;
  outDir_ = dir;
}

void ServeSession::start() {
  // Set before the threads exist, because stateJson measures its wall time from here.
  startWall_ = Clock::now();
  encoder_ = std::thread([this] { encodeFrames(); });
  thread_ = std::thread([this] { runDevice(); });
}

// The device thread is joined first because it is the one that hands frames over; only then is the
// encoder told to end. Each flag is set under the mutex its waiter holds while testing it, so a
// wake-up cannot be missed. Once both threads are joined, another call finds nothing to join, so
// the destructor may follow an explicit stop.
void ServeSession::stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(frameM_);
    encoderStopping_ = true;
  }
  frameReady_.notify_all();
  if (encoder_.joinable()) encoder_.join();
}

// The frame thread. publish() leaves the newest copy in pendingPixels_; this loop takes it by
// swapping buffers and encodes it with no lock held, so a slow encode blocks neither the device
// thread nor the page's readers.
void ServeSession::encodeFrames() {
  std::vector<uint32_t> pixels, shown;
  for (;;) {
    int width = 0, height = 0;
    {
      std::unique_lock<std::mutex> lock(frameM_);
      frameReady_.wait(lock, [this] { return pendingFrame_ || encoderStopping_; });
      if (encoderStopping_) return;
      std::swap(pixels, pendingPixels_);  // the device thread's next copy goes into the old one
      width = pendingWidth_;
      height = pendingHeight_;
      pendingFrame_ = false;
    }
    // An unchanged screen gets no new frame number and wakes nobody. After a failed encode, shown
    // still holds the older picture, so the same pixels are tried again when they are next copied.
    if (pixels == shown) continue;
    std::string png = pixelsPng(pixels, width, height);
    if (png.empty()) continue;
    std::swap(shown, pixels);
    {
      std::lock_guard<std::mutex> lock(m_);
      png_ = std::move(png);
      ++frame_;
    }
    changed_.notify_all();
  }
}

bool ServeSession::finished() {
  std::lock_guard<std::mutex> lock(m_);
  return finished_;
}

void ServeSession::runDevice() {
  // The session keeps its own ring of the events; the device keeps none.
  live_->options.keepEvents = false;
  live_->options.beforeStart = [this] {
    dev::Device& d = dev::device();
    toolPid_ = d.nextPid;
    live_->run = std::make_unique<Run>(scenario_, live_->options);
    live_->run->startedPid = toolPid_;
    firstSeq_ = d.eventCount;
    dev::setLiveUser(true);
    d.eventSinks.push_back([this](const Json& e) { noteEvent(e); });
    d.amendSinks.push_back([this](uint64_t seq, const Json& fields) { noteAmend(seq, fields); });
    running_ = true;
    publish(true);
    d.scheduleFirst(d.now(), 0, "serve slice", [this] { pace(); });
  };
  RunResult result = runScenario(scenario_, live_->options);
  std::lock_guard<std::mutex> lock(m_);
  running_ = false;
  finished_ = true;
  problem_ = result.problem;
  moveUnpublished();
  endMs_ = result.deviceMs;
  state_["running"] = false;
  state_["problem"] = problem_;
  state_["exitCode"] = exitCode_;
  ++stateVersion_;
  // Requests that came too late are refused.
  for (auto& r : requests_) r->done.set_value("the session has ended");
  requests_.clear();
  changed_.notify_all();
}

void ServeSession::noteEvent(const Json& e) {
  dev::Device& d = dev::device();
  const Json* name = e.contains("event") ? &e["event"] : nullptr;
  if (name && (*name == "box" || *name == "dialog") && e.contains("answer") && e["answer"].is_null())
    openRecords_[d.eventCount - 1] = e;
  if (name && *name == "exit" && e.contains("code")) exitCode_ = e["code"];
  // Handed to the page's side at the next look, not one lock an event;
  // between two looks no more than the ring holds are kept.
  unpublished_.push_back(std::make_shared<const std::string>(eventlog::eventLine(e)));
  if (unpublished_.size() > SERVE_EVENT_RING) {
    unpublished_.pop_front();
    ++unpublishedDropped_;
  }
}

void ServeSession::noteAmend(uint64_t seq, const Json& fields) {
  auto it = openRecords_.find(seq);
  if (it == openRecords_.end()) return;
  Json event = std::move(it->second);
  openRecords_.erase(it);
  for (auto& [k, v] : fields.items()) event[k] = v;
  pendingPatches_.push_back({{"index", seq - firstSeq_}, {"event", std::move(event)}});
}

void ServeSession::moveUnpublished() {
  for (SharedEvent& e : unpublished_) events_.push_back(std::move(e));
  eventsTotal_ += unpublished_.size() + unpublishedDropped_;
  unpublished_.clear();
  unpublishedDropped_ = 0;
  while (events_.size() > SERVE_EVENT_RING) events_.pop_front();
  // Answers filled in: into the ring's copy, and to the page.
  uint64_t oldest = eventsTotal_ - events_.size();
  for (Json& p : pendingPatches_) {
    uint64_t index = p["index"].get<uint64_t>();
    if (index < oldest || index >= eventsTotal_) continue;
    events_[index - oldest] = std::make_shared<const std::string>(eventlog::eventLine(p["event"]));
    patches_.push_back(std::move(p));
  }
  pendingPatches_.clear();
  patches_.erase(std::remove_if(patches_.begin(), patches_.end(),
                                [oldest](const Json& p) { return p["index"].get<uint64_t>() < oldest; }),
                 patches_.end());
}

// Runs as an action of the device, so device time stands still for as long as this loop waits;
// that is how pausing and pacing work. It leaves by queueing the next slice or by halting the
// device.
void ServeSession::pace() {
  dev::Device& d = dev::device();
  publish(false);
  uint64_t slice = SERVE_SLICE_MS;
  for (;;) {
    // One input an action: the tool takes each before the next, as it takes
    // the steps of a scenario, and a saved session plays the same way.
    if (applyRequest()) {
      // Queued for the present device time, with no slice added, so several waiting inputs can be
      // carried out without time passing between them.
      d.scheduleFirst(d.now(), 0, "serve slice", [this] { pace(); });
      return;
    }
    std::unique_lock<std::mutex> lock(m_);
    if (stopping_) {
      d.halt("the session was ended");
      return;
    }
    if (live_->stepRequested) {
      live_->stepRequested = false;
      // Up to just after the tool's next timer tick.
      std::optional<uint64_t> due;
      for (const dev::Timer& t : d.timers) {
        dev::Window* w = d.window(t.window);
        if (w && w->pid == toolPid_ && (!due || t.due < *due)) due = t.due;
      }
      // With tool timers due at 5200 and 5350 the step runs until 5201; with no timer it runs for
      // one slice and 1 ms more.
      stepUntilMs_ = (due ? *due : d.now() + SERVE_SLICE_MS) + 1;
      stepping_ = true;
    }
    // Tested before paused_, which control() sets along with the step: slices go on, without
    // pacing, until the step's end is reached, and the session is then paused again.
    if (stepping_) {
      if (d.now() < stepUntilMs_) break;
      stepping_ = false;
      paused_ = true;
      ++stateVersion_;
    }
    if (paused_) {
      // A request already queued may have sent its notification before this wait, so the queue is
      // looked at first.
      if (requests_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(50));
      // Time spent paused must not count as lateness, so pacing starts from a new anchor
      // afterwards.
      live_->reanchor = true;
      lock.unlock();
      publish(false);
      continue;
    }
    if (live_->reanchor) {
      anchorWall_ = Clock::now();
      anchorMs_ = d.now();
      live_->reanchor = false;
    }
    if (speed_ == 0) {
      slice = SERVE_MAX_SPEED_SLICE_MS;
      break;
    }
    // At a speed of 2, with 500 ms of device time since the anchor, the target is 250 ms of wall
    // time after it. If that moment has passed, the slice runs at once; otherwise the loop waits.
    Clock::time_point target =
        anchorWall_ + std::chrono::microseconds((d.now() - anchorMs_) * 1000 / static_cast<uint64_t>(speed_));
    Clock::time_point wall = Clock::now();
    if (wall >= target) {
      // A device too slow for the speed does not make up for it later.
      if (wall - target > std::chrono::seconds(1)) live_->reanchor = true;
      break;
    }
    // The wait is cut at one frame interval so that publish() still gets its turn during a long
    // one.
    if (requests_.empty()) wake_.wait_until(lock, std::min(target, wall + SERVE_FRAME_INTERVAL));
    lock.unlock();
    publish(false);
  }
  d.scheduleFirst(d.now() + slice, 0, "serve slice", [this] { pace(); });
}

std::string ServeSession::submit(const Json& input) {
  if (!input.is_object()) return "an input is a JSON object";
  if (!input.contains("kind") || !input["kind"].is_string()) return "an input needs a \"kind\" that is text";
  auto r = std::make_shared<Request>();
  r->input = input;
  return ask(r, inputTimeout_);
}

std::string ServeSession::ask(const std::shared_ptr<Request>& r, std::chrono::milliseconds timeout) {
  std::future<std::string> answer = r->done.get_future();
  {
    std::lock_guard<std::mutex> lock(m_);
    if (finished_) return "the session has ended";
    requests_.push_back(r);
  }
  wake_.notify_all();
  if (answer.wait_for(timeout) != std::future_status::ready) {
    // Not taken yet: withdrawn, so that it is never carried out later. One
    // the device thread has taken is being carried out; its answer comes.
    {
      std::lock_guard<std::mutex> lock(m_);
      auto it = std::find(requests_.begin(), requests_.end(), r);
      if (it != requests_.end()) {
        requests_.erase(it);
        return "the device did not take it in time";
      }
    }
    if (answer.wait_for(std::max(timeout, SERVE_INPUT_TIMEOUT)) != std::future_status::ready) return "";
  }
  return answer.get();
}

std::string ServeSession::control(const Json& request) {
  if (!request.is_object()) return "a control is a JSON object";
  int speed = -1;
  for (auto& [key, value] : request.items()) {
    if (key == "speed") {
      speed = value.is_string() && value.get<std::string>() == "max" ? 0 : value.is_number_integer() ? value.get<int>() : -1;
      if (!isServeSpeed(speed)) return "no such speed: the speeds are 1, 2, 5, 10, 60 and \"max\"";
    } else if (key == "paused" || key == "step") {
      if (!value.is_boolean()) return key + " is true or false";
    } else {
      return "no such control: " + key;
    }
  }
  std::lock_guard<std::mutex> lock(m_);
  if (request.contains("speed")) {
    speed_ = speed;
    live_->reanchor = true;
  }
  if (request.contains("paused")) {
    paused_ = request["paused"].get<bool>();
    live_->reanchor = true;
  }
  if (request.contains("step") && request["step"].get<bool>()) {
    paused_ = true;
    live_->stepRequested = true;
  }
  ++stateVersion_;
  wake_.notify_all();
  changed_.notify_all();
  return "";
}

void ServeSession::worldStep(const std::string& kind, const Json& value, const Json& shown) {
  auto r = std::make_shared<Request>();
  r->input = {{"kind", kind}, {"value", value}};
  r->world = true;
  r->shown = shown;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (finished_) return;
    requests_.push_back(r);
  }
  wake_.notify_all();
}

std::string ServeSession::runStep(const std::string& kind, const Json& value, const char* from, const char* place) {
  dev::Device& d = dev::device();
  const StepKind* step = findStepKind(kind);
  if (!step) return "no such step: " + kind;
  JsonPlaces places;
  Checker checker(from, places);
  step->check(value, kind, checker);
  if (!checker.ok()) return checker.problems().front();
  Step s;
  s.atMs = d.now();
  s.kind = step;
  s.name = kind;
  s.value = value;
  s.place = place;
  steps_.push_back({d.now(), kind, value});
  step->execute(s, *live_->run);
  return "";
}

void ServeSession::applyWorldStep(const Request& r) {
  if (!runStep(r.input["kind"].get<std::string>(), r.input["value"], "world", "gpsd").empty()) return;
  live_->gps = r.shown;
  if (live_->gps.contains("fix")) live_->gps["fix"]["appliedMs"] = systemClockMs();
}

bool ServeSession::applyRequest() {
  std::shared_ptr<Request> r;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (requests_.empty()) return false;
    // Answers first: a scripted answer runs before the steps of its
    // millisecond, and a saved session plays the same way.
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [](const std::shared_ptr<Request>& q) { return !q->save && q->input["kind"] == "answer"; });
    if (it == requests_.end()) it = requests_.begin();
    r = *it;
    requests_.erase(it);
  }
  std::string refusal;
  try {
    if (r->world) {
      applyWorldStep(*r);
      r->done.set_value("");
      publish(true);
      return true;
    }
    if (r->save) {
      std::string saved = buildSavedScenario().dump();
      // The events before the save are all in the ring when it is answered.
      {
        std::lock_guard<std::mutex> lock(m_);
        moveUnpublished();
      }
      r->done.set_value(std::move(saved));
      return false;
    }
    applyInput(r->input, refusal);
  } catch (const dev::DeviceHalt&) {
    r->done.set_value("the device halted");
    throw;
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  r->done.set_value(refusal);
  publish(true);
  return true;
}

void ServeSession::applyInput(const Json& input, std::string& refusal) {
  dev::Device& d = dev::device();
  std::string kind = input.value("kind", "");
  Json value = input.contains("value") ? input["value"] : Json();
  std::string answer;
  std::u16string pick;
  if (kind == "tap" && dev::liveBox() && value.is_object() && value["x"].is_number_integer() &&
      value["y"].is_number_integer()) {
    // A tap on a button of the box in front answers it.
    answer = dev::liveBoxButtonAt(value["x"].get<int>(), value["y"].get<int>());
    if (!answer.empty()) kind = "answer";
  } else if (kind == "answer") {
    if (!value.is_string()) {
      refusal = "an answer is \"yes\", \"no\", \"cancel\" or \"ok\"";
      return;
    }
    answer = value.get<std::string>();
  }
  if (kind == "answer") {
    std::optional<dev::LiveBox> box = dev::liveBox();
    if (!box) {
      refusal = "no box is waiting for an answer";
      return;
    }
    if (input.contains("pick") && input["pick"].is_string()) pick = dev::utf16(input["pick"].get<std::string>());
    if (box->kind == "dialog" && answer == "ok") {
      if (pick.empty()) {
        refusal = "the dialog needs a device path to pick";
        return;
      }
      // The pick must be one a scenario may hold, or the saved session
      // would not load.
      try {
        parseScenario(Json({{"answers", {{{"dialog", "open"}, {"pick", input["pick"]}}}}}).dump(), "pick", scenario_.folder);
      } catch (const ScenarioError& e) {
        refusal = e.problems.empty() ? "not a device path" : e.problems.front();
        return;
      }
    }
    if (!dev::answerLiveBox(answer, pick)) {
      refusal = "the box has no button " + answer;
      return;
    }
    double after = static_cast<double>(d.now() - box->openedMs) / 1000.0;
    Json a;
    if (box->kind == "dialog") {
      a = {{"dialog", "open"}};
      if (answer == "ok") a["pick"] = dev::utf8(pick);
      else a["cancel"] = true;
    } else {
      a = {{"match", dev::utf8(box->text)}, {"answer", answer}};
    }
    a["after"] = after;
    answers_.push_back({box->openedMs, a});
    return;
  }
  if (!isStepInput(kind)) {
    refusal = "no such input: " + kind;
    return;
  }
  refusal = runStep(kind, value, "input", "live");
  if (refusal.empty() && kind == "position") {
    // Moved by the person: no drive moves it now.
    const host::HostState& h = host::hostState();
    live_->seenLon = h.lon;
    live_->seenLat = h.lat;
    live_->driven = false;
  }
}

Json servedPoints(const std::vector<std::u16string>& rows) {
  Json points = Json::array();
  for (const std::u16string& row : rows)
    if (std::optional<ReplayPoint> p = pointFromRow(dev::utf8(row))) {
      // With the thresholds of its ladder, the rings the plot draws (in
      // the tool's proximity measure).
      LadderStep steps[MAX_LADDER_STEPS];
      Json rings = Json::array();
      for (int i = 0, n = ladderSteps(p->style, steps); i < n; ++i) rings.push_back(steps[i].threshold);
      points.push_back({p->name, p->lon, p->lat, rings});
    }
  return points;
}

Json ServeSession::stateJson() {
  dev::Device& d = dev::device();
  Json s;
  s["t"] = static_cast<double>(d.now()) / 1000.0;
  // The session's own wall clock when the device was at t: the page's
  // side measures the device's pace with it, whatever the page's delay.
  s["wall"] = secondsBetween(startWall_, Clock::now());
  s["running"] = running_;
  s["screen"] = {{"width", dev::screenWidth()}, {"height", dev::screenHeight()}};
  // Which program is in front.
  std::string front = "none";
  if (dev::Window* w = d.window(d.foreground)) {
    dev::Window* top = w;
    while (top->owner && d.window(top->owner)) top = d.window(top->owner);
    if (top->pid == toolPid_) front = "tool";
    else if (dev::sameName(top->className, hostcontract::MAIN_CLASS)) front = "host";
    else if (dev::Process* p = d.process(top->pid)) front = p->name;
  }
  s["front"] = front;
  if (std::optional<dev::LiveBox> box = dev::liveBox()) {
    Json buttons = Json::array();
    for (const dev::LiveButton& b : box->buttons) buttons.push_back({{"answer", b.answer}, {"rect", rectJson(b.rect)}});
    s["box"] = {{"kind", box->kind}, {"title", dev::utf8(box->title)}, {"text", dev::utf8(box->text)},
                {"rect", rectJson(box->rect)}, {"buttons", buttons}};
  } else {
    s["box"] = nullptr;
  }
  BYTE ac = dev::acLineStatus();
  s["power"] = ac == 0 ? "offline" : ac == 1 ? "online" : "unknown";
  const host::HostState& h = host::hostState();
  // A receiver drives the host for as long as the session has one.
  s["host"] = {{"running", h.pid != 0}, {"lon", h.lon}, {"lat", h.lat}, {"driven", live_->driven || !live_->gps.is_null()},
               {"indicator", h.indicator}};
  // Where the tool puts the device, in the Tokyo datum of its points.
  ArcMsPosition compared{h.lon, h.lat};
  if (worldDatum_ && (h.lon || h.lat)) compared = tokyoFromWorld(compared);
  s["host"]["tool"] = {compared.lon, compared.lat};
  if (driveEndMs_) s["driveEnd"] = static_cast<double>(*driveEndMs_) / 1000.0;
  s["gps"] = live_->gps;
  Json points = Json::array();
  dev::Process* tool = d.process(toolPid_);
  if (tool && tool->running) {
    for (auto& [v, w] : d.windows) {
      if (w->destroyed || w->pid != toolPid_ || !dev::sameName(w->className, dev::LISTBOX_CLASS)) continue;
      points = servedPoints(dev::listRows(w->handle));
      break;
    }
  }
  s["points"] = points;
  return s;
}

void ServeSession::publish(bool force) {
  dev::Device& d = dev::device();
  Clock::time_point wall = Clock::now();
  if (!force && wall - lastLook_ < SERVE_FRAME_INTERVAL) return;
  lastLook_ = wall;
  // The host's position: moved by the world (a drive) or by the person.
  const host::HostState& h = host::hostState();
  if (h.lon != live_->seenLon || h.lat != live_->seenLat) {
    live_->seenLon = h.lon;
    live_->seenLat = h.lat;
    live_->lastDrivenMs = d.now();
    live_->driven = true;
  } else if (live_->driven && d.now() - live_->lastDrivenMs > DRIVEN_WITHIN_MS) {
    live_->driven = false;
  }
  // The screen goes to the frame thread as a copy; one it has not taken
  // yet is stale and is replaced.
  dev::copyScreenPixels(spare_);
  {
    std::lock_guard<std::mutex> lock(frameM_);
    std::swap(spare_, pendingPixels_);
    pendingWidth_ = dev::screenWidth();
    pendingHeight_ = dev::screenHeight();
    pendingFrame_ = true;
  }
  frameReady_.notify_one();
  Json state = stateJson();
  std::lock_guard<std::mutex> lock(m_);
  // What the page's side sets is read under the lock it is set under.
  state["speed"] = speed_ == 0 ? Json("max") : Json(speed_);
  state["paused"] = paused_ && !stepping_;
  moveUnpublished();
  state["patches"] = patches_;
  const Json& host = state["host"];
  way_.note(host["tool"][0].get<long>(), host["tool"][1].get<long>(), host["indicator"].get<bool>());
  state_ = std::move(state);
  ++stateVersion_;
  changed_.notify_all();
}

// Waits until something differs from what the caller has seen, or until the timeout. The snapshot
// carries only the picture or state that is new to the caller. With stateWakes false a new state
// does not end the wait, but is still handed over.
ServeSnapshot ServeSession::waitForChange(uint64_t frameSeen, uint64_t stateSeen, uint64_t eventsSeen,
                                          std::chrono::milliseconds timeout, uint64_t* stateVersion, bool stateWakes) {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait_for(lock, timeout, [&] {
    return frame_ != frameSeen || (stateWakes && stateVersion_ != stateSeen) || eventsTotal_ != eventsSeen || stopping_;
  });
  ServeSnapshot snap;
  snap.frame = frame_;
  if (frame_ != frameSeen) snap.png = png_;
  if (stateVersion_ != stateSeen) snap.state = state_;
  snap.eventsEnd = eventsTotal_;
  *stateVersion = stateVersion_;
  return snap;
}

std::vector<SharedEvent> ServeSession::eventsFrom(uint64_t from, size_t limit, uint64_t* first) {
  std::lock_guard<std::mutex> lock(m_);
  // Events are numbered from the session's start, though only the latest are held. With 1500 in
  // total and 1000 held, the oldest is 500: asking from 200 starts at 500, and *first shows the
  // caller the gap.
  uint64_t oldest = eventsTotal_ - events_.size();
  uint64_t start = std::max(from, oldest);
  *first = start;
  std::vector<SharedEvent> out;
  for (uint64_t i = start; i < eventsTotal_ && out.size() < limit; ++i) out.push_back(events_[i - oldest]);
  return out;
}

Json ServeSession::wayDriven() {
  WayDriven way;
  {
    std::lock_guard<std::mutex> lock(m_);
    way = way_;
  }
  return way.json();
}

uint64_t ServeSession::framesPublished() {
  std::lock_guard<std::mutex> lock(m_);
  return frame_;
}

Json ServeSession::saveScenario(std::vector<SavedInput>* inputs) {
  // A session that has ended is saved here; a running one by the device's
  // thread, unless it ends before it gets to the request.
  auto savedIfFinished = [this]() -> std::optional<Json> {
    std::lock_guard<std::mutex> lock(m_);
    if (finished_) return buildSavedScenario();
    return std::nullopt;
  };
  std::optional<Json> saved = savedIfFinished();
  if (!saved) {
    auto r = std::make_shared<Request>();
    r->save = true;
    std::string text = ask(r, SERVE_INPUT_TIMEOUT);
    try {
      saved = Json::parse(text);
    } catch (const std::exception&) {
      saved = savedIfFinished();
      if (!saved) throw std::runtime_error(text);
    }
  }
  renameSavedInputs(*saved, scenario_.folder, inputs);
  return *saved;
}

Json ServeSession::eventLog(uint64_t* first) {
  uint64_t from = 0;
  std::vector<SharedEvent> ring = eventsFrom(0, SERVE_EVENT_RING, &from);
  if (first) *first = from;
  Json all = Json::array();
  for (const SharedEvent& e : ring) all.push_back(Json::parse(*e));
  return all;
}

}  // namespace sim
