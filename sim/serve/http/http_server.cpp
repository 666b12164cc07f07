// http_server.cpp - the runner's HTTP module: the served page's routes
// (cpp-httplib), the event stream and the port search. The session is
// reached only through the calls the runner hands in (http_module.h).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "files/base64.h"
#include "serve/assets.h"
#include "serve/http_module.h"
#include "serve/server.h"

namespace sim {

namespace {

// Serves the page, its event stream and its JSON requests from one cpp-httplib server. serveHttp
// binds a port, puts a check in front of the routes, registers them and blocks until the server
// stops; meanwhile the handlers run on pool threads and streamSession feeds each open page. Two
// atomics are shared by these threads: g_stop asks everything to end, and g_server lets stopHttp
// reach the running server. Both hold a single value, so one server runs at a time.
std::atomic<httplib::Server*> g_server{nullptr};
std::atomic<bool> g_stop{false};

// The longest a stream asks to wait for news, and so also roughly how late a quiet one notices
// g_stop.
constexpr auto STREAM_WAIT = std::chrono::milliseconds(250);
constexpr auto STATE_INTERVAL = std::chrono::milliseconds(50);  // state lines at most 20 a second
constexpr size_t EVENTS_PER_MESSAGE = 500;

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Only sets the flag, because stopping the server is not something a signal handler may do; the
// watcher thread in serveHttp sees the flag and stops it.
void onSignal(int) {
  g_stop = true;
}

// The blank line ends the message. The data must be free of line breaks, which would cut it short;
// dump() without an indent escapes those inside strings.
std::string sseMessage(const std::string& name, const std::string& data) {
  return "event: " + name + "\ndata: " + data + "\n\n";
}

// The event stream of one page: the screen, the state and the event log,
// each when it moves.
void streamSession(const HttpServeCalls& session, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider("text/event-stream", [&session, frameSeen = uint64_t(0), stateSeen = uint64_t(0),
                                                         eventsSeen = uint64_t(0), lastState = std::string(),
                                                         lastPoints = std::string(),
                                                         stateSent = std::chrono::steady_clock::time_point(),
                                                         wrote = std::chrono::steady_clock::now()](
                                                            size_t, httplib::DataSink& sink) mutable {
    if (g_stop) return false;
    uint64_t stateVersion = 0;
    // A state sent less than STATE_INTERVAL ago: the next waits its turn
    // (the wait ends then) instead of waking the stream at once.
    auto since = std::chrono::steady_clock::now() - stateSent;
    bool stateDue = since >= STATE_INTERVAL;
    auto wait = stateDue ? STREAM_WAIT
                         : std::min<std::chrono::milliseconds>(
                               STREAM_WAIT, std::chrono::ceil<std::chrono::milliseconds>(STATE_INTERVAL - since));
    ServeSnapshot snap = session.waitForChange(frameSeen, stateSeen, eventsSeen, wait, &stateVersion, stateDue);
    std::string out;
    if (snap.frame != frameSeen && !snap.png.empty()) {
      out += sseMessage("frame", std::to_string(snap.frame) + " " + base64(snap.png));
      frameSeen = snap.frame;
    }
    auto now = std::chrono::steady_clock::now();
    if (stateVersion != stateSeen && !snap.state.is_null() && now - stateSent >= STATE_INTERVAL) {
      Json state = snap.state;
      std::string points = state["points"].dump();
      state.erase("points");
      // The wall clock alone is no news.
      Json wall = state["wall"];
      state.erase("wall");
      std::string text = state.dump();
      if (points != lastPoints) {
        out += sseMessage("points", points);
        lastPoints = points;
      }
      if (text != lastState) {
        lastState = text;
        state["wall"] = wall;
        out += sseMessage("state", state.dump());
      }
      stateSeen = stateVersion;
      stateSent = now;
    }
    while (eventsSeen < snap.eventsEnd) {
      uint64_t first = 0;
      std::vector<SharedEvent> batch = session.eventsFrom(eventsSeen, EVENTS_PER_MESSAGE, &first);
      if (batch.empty()) break;
      std::string message = "{\"first\":" + std::to_string(first) + ",\"events\":[";
      for (size_t i = 0; i < batch.size(); ++i) {
        if (i) message += ',';
        message += *batch[i];
      }
      message += "]}";
      out += sseMessage("log", message);
      eventsSeen = first + batch.size();
    }
    auto written = std::chrono::steady_clock::now();
    // A quiet stream still says it is there, which also finds a page gone.
    if (out.empty() && written - wrote >= STREAM_WAIT) out = ": still here\n\n";
    if (out.empty()) return true;
    wrote = written;
    return sink.write(out.data(), out.size());
  });
}

void stopHttp() {
  g_stop = true;
  // Loaded once, so that the test and the call use the same pointer; it is null while no server
  // runs.
  if (httplib::Server* s = g_server.load()) s->stop();
}

int serveHttp(const HttpServeCalls& session) {
  std::string token = newSessionToken();
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_payload_max_length(SERVE_MAX_BODY);
  server.set_keep_alive_max_count(1000);
  int port = 0;
  if (session.port == 0) {
    port = server.bind_to_any_port(SERVE_ADDRESS);
  } else {
    for (int p = session.port; p < session.port + SERVE_PORT_TRIES && p <= 65535; ++p)
      if (server.bind_to_port(SERVE_ADDRESS, p)) {
        port = p;
        break;
      }
  }
  if (port <= 0) {
    session.complain("vtalarm-sim serve: no free port from " + std::to_string(session.port) + " on");
    return 1;
  }

  server.set_pre_routing_handler([&, port](const httplib::Request& req, httplib::Response& res) {
    bool asset = req.method == "GET" && servedAsset(req.path) != nullptr;
    std::string given = req.get_header_value("X-Session-Token");
    if (given.empty()) given = req.get_param_value("token");
    std::string refusal = requestRefusal(req.get_header_value("Host"), req.get_header_value("Origin"), given, token,
                                         port, !asset);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    if (refusal.empty()) return httplib::Server::HandlerResponse::Unhandled;
    sendJson(res, 403, {{"refused", refusal}});
    return httplib::Server::HandlerResponse::Handled;
  });

  for (const ServedAsset& a : servedAssets()) {
    server.Get(a.path, [&a](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'");
      res.set_content(a.content, a.type);
    });
  }
  server.Get("/screen.png", [&](const httplib::Request&, httplib::Response& res) {
    uint64_t version = 0;
    ServeSnapshot snap = session.waitForChange(UINT64_MAX, UINT64_MAX, UINT64_MAX, std::chrono::milliseconds(0), &version, true);
    res.set_content(snap.png, "image/png");
  });
  server.Get("/stream", [&](const httplib::Request&, httplib::Response& res) { streamSession(session, res); });
  server.Get("/log", [&](const httplib::Request&, httplib::Response& res) { sendJson(res, 200, session.eventLog()); });
  auto jsonBody = [](const httplib::Request& req, httplib::Response& res, Json& body) {
    try {
      body = Json::parse(req.body);
    } catch (const std::exception&) {
      sendJson(res, 400, {{"refused", "the body is not JSON"}});
      return false;
    }
    if (!body.is_object()) {
      sendJson(res, 400, {{"refused", "the body is not a JSON object"}});
      return false;
    }
    return true;
  };
  server.Post("/input", [&](const httplib::Request& req, httplib::Response& res) {
    Json body;
    if (!jsonBody(req, res, body)) return;
    std::string refusal = session.submit(body);
    if (refusal.empty()) sendJson(res, 200, {{"ok", true}});
    else sendJson(res, 409, {{"refused", refusal}});
  });
  server.Post("/control", [&](const httplib::Request& req, httplib::Response& res) {
    Json body;
    if (!jsonBody(req, res, body)) return;
    std::string refusal = session.control(body);
    if (refusal.empty()) sendJson(res, 200, {{"ok", true}});
    else sendJson(res, 409, {{"refused", refusal}});
  });
  server.Post("/save", [&](const httplib::Request&, httplib::Response& res) {
    Json saved;
    std::string refusal = session.saveScenario(&saved);
    if (!refusal.empty()) {
      sendJson(res, 409, {{"refused", refusal}});
      return;
    }
    sendJson(res, 200, saved);
  });

  g_stop = false;
  g_server = &server;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::thread watcher([&server] {
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
  });
  session.say(std::string("vtalarm-sim serve: http://") + SERVE_ADDRESS + ":" + std::to_string(port) + "/?token=" + token);
  server.listen_after_bind();
  g_stop = true;
  watcher.join();
  g_server = nullptr;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  return 0;
}

}  // namespace

}  // namespace sim

// The entry points the runner looks up; nothing else leaves the module.
extern "C" __attribute__((visibility("default"))) int vtaServeHttp(const sim::HttpServeCalls* calls) {
  // `calls` must not be null and must stay valid until this returns, as the handlers use it by
  // reference.
  return sim::serveHttp(*calls);
}

// Meant for another thread than the one inside vtaServeHttp, which is blocked until the server
// ends.
extern "C" __attribute__((visibility("default"))) void vtaStopHttp() {
  sim::stopHttp();
}
