// server.cpp - serving a session: the page's routes over the HTTP front
// (http_front.h), the event stream, the port search, and the signals that
// end it. The routes reach the session directly: one program, one C++
// library, nothing loaded at run time.
#include "serve/server.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>

#include "files/base64.h"
#include "files/shown_text.h"
#include "serve/assets.h"
#include "serve/http_front.h"

namespace sim {

namespace {

std::atomic<HttpFront*> g_front{nullptr};

constexpr auto STREAM_WAIT = std::chrono::milliseconds(250);
constexpr auto STATE_INTERVAL = std::chrono::milliseconds(50);  // state lines at most 20 a second
constexpr size_t EVENTS_PER_MESSAGE = 500;

void onSignal(int) {
  if (HttpFront* f = g_front.load()) f->stop();
}

HttpResponse jsonResponse(int status, const Json& body) {
  HttpResponse res;
  res.status = status;
  res.body = body.dump();
  return res;
}

HttpResponse refused(int status, const std::string& reason) { return jsonResponse(status, {{"refused", reason}}); }

std::string sseMessage(const std::string& name, const std::string& data) {
  return "event: " + name + "\ndata: " + data + "\n\n";
}

// The event stream of one page: the way driven so far, then the screen,
// the state and the event log, each when it moves. The way is as of a
// state no newer than the first one sent, which continues it.
void streamSession(ServeSession& session, const HttpWrite& write) {
  if (!write(sseMessage("way", session.wayDriven().dump()))) return;
  uint64_t frameSeen = 0, stateSeen = 0, eventsSeen = 0;
  std::string lastState, lastPoints;
  auto stateSent = std::chrono::steady_clock::time_point();
  auto wrote = std::chrono::steady_clock::now();
  for (;;) {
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
    if (out.empty()) continue;
    wrote = written;
    if (!write(out)) return;
  }
}

// A JSON object body, or the refusal to send instead.
std::optional<HttpResponse> jsonBody(const HttpRequest& req, Json& body) {
  try {
    body = Json::parse(req.body);
  } catch (const std::exception&) {
    return refused(400, "the body is not JSON");
  }
  if (!body.is_object()) return refused(400, "the body is not a JSON object");
  return std::nullopt;
}

class Routes {
 public:
  Routes(ServeSession& session, std::string token, int port) : session_(session), token_(std::move(token)), port_(port) {}

  const std::string& token() const { return token_; }

  HttpResponse answer(const HttpRequest& req) {
    HttpResponse res = route(req);
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    res.headers.emplace_back("Referrer-Policy", "no-referrer");
    res.headers.emplace_back("Cache-Control", "no-store");
    return res;
  }

 private:
  HttpResponse route(const HttpRequest& req) {
    bool get = req.method == "GET" || req.method == "HEAD";
    const ServedAsset* asset = get ? servedAsset(req.path) : nullptr;
    std::string given = req.header("X-Session-Token");
    if (given.empty()) given = req.param("token");
    std::string refusal = requestRefusal(req.header("Host"), req.header("Origin"), given, token_, port_, !asset);
    if (!refusal.empty()) return refused(403, refusal);
    if (asset) {
      HttpResponse res;
      res.type = asset->type;
      res.body = asset->content;
      res.headers.emplace_back("Content-Security-Policy",
                               "default-src 'self'; img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'");
      return res;
    }
    static const char* const GETS[] = {"/screen.png", "/stream", "/log"};
    static const char* const POSTS[] = {"/input", "/control", "/save"};
    bool isGet = std::find(std::begin(GETS), std::end(GETS), req.path) != std::end(GETS);
    bool isPost = std::find(std::begin(POSTS), std::end(POSTS), req.path) != std::end(POSTS);
    if (!isGet && !isPost) return refused(404, "no such page");
    if ((isGet && !get) || (isPost && req.method != "POST"))
      return refused(405, std::string("this page takes ") + (isGet ? "GET" : "POST") + " only");
    if (req.path == "/screen.png") {
      uint64_t version = 0;
      ServeSnapshot snap = session_.waitForChange(UINT64_MAX, UINT64_MAX, UINT64_MAX, std::chrono::milliseconds(0), &version);
      HttpResponse res;
      res.type = "image/png";
      res.body = std::move(snap.png);
      return res;
    }
    if (req.path == "/stream") return stream();
    if (req.path == "/log") return log();
    if (req.path == "/save") return save();
    Json body;
    if (std::optional<HttpResponse> bad = jsonBody(req, body)) return *bad;
    if (req.path == "/control") {
      std::string why = session_.control(body);
      return why.empty() ? jsonResponse(200, {{"ok", true}}) : refused(400, why);
    }
    if (!body.contains("kind") || !body["kind"].is_string()) return refused(400, "an input needs a \"kind\" that is text");
    std::string why = session_.submit(body);
    return why.empty() ? jsonResponse(200, {{"ok", true}}) : refused(409, why);
  }

  HttpResponse stream() {
    // A page keeps one stream; a few at once are room enough for tabs, and
    // the connections left answer the pages' other requests.
    if (++streams_ > SERVE_MAX_STREAMS) {
      --streams_;
      return refused(503, "too many event streams are open");
    }
    HttpResponse res;
    res.type = "text/event-stream";
    res.stream = [this](const HttpWrite& write) {
      streamSession(session_, write);
      --streams_;
    };
    return res;
  }

  // The ring's events as one JSON array, written a piece at a time from a
  // copy of the ring's pointers; X-First-Event gives the first one's index.
  HttpResponse log() {
    uint64_t first = 0;
    auto events = std::make_shared<std::vector<SharedEvent>>(session_.eventsFrom(0, SERVE_EVENT_RING, &first));
    HttpResponse res;
    res.headers.emplace_back("X-First-Event", std::to_string(first));
    res.stream = [events](const HttpWrite& write) {
      std::string piece = "[";
      for (size_t i = 0; i < events->size(); ++i) {
        if (i) piece += ',';
        piece += *(*events)[i];
        if (piece.size() >= 64 * 1024) {
          if (!write(piece)) return;
          piece.clear();
        }
      }
      write(piece + "]");
    };
    return res;
  }

  HttpResponse save() {
    try {
      std::filesystem::path file = session_.saveSession();
      std::error_code ec;
      std::filesystem::path full = std::filesystem::absolute(file, ec);
      return jsonResponse(200, {{"saved", shownPath(ec ? file : full)}});
    } catch (const std::exception& e) {
      return refused(409, e.what());
    }
  }

  ServeSession& session_;
  std::string token_;
  int port_;
  std::atomic<int> streams_{0};
};

}  // namespace

int serveSession(ServeSession& session, const ServeOptions& options) {
  HttpFront front;
  int port = 0;
  std::string problem;
  bool taken = false;
  if (options.portGiven || options.port == 0) {
    problem = front.bind(SERVE_ADDRESS, options.port, &taken);
    if (problem.empty()) port = front.port();
  } else {
    for (int p = options.port; p < options.port + SERVE_PORT_TRIES && p <= 65535 && port == 0; ++p) {
      problem = front.bind(SERVE_ADDRESS, p, &taken);
      if (problem.empty()) port = front.port();
      else if (!taken) break;
    }
  }
  if (port == 0) {
    if (options.err) {
      if (taken && options.portGiven)
        *options.err << "vtalarm-sim serve: port " << options.port
                     << " is taken (another serve?): give another --port, or --port 0 for any free one\n";
      else if (taken)
        *options.err << "vtalarm-sim serve: no free port from " << options.port << " to "
                     << options.port + SERVE_PORT_TRIES - 1 << "\n";
      else
        *options.err << "vtalarm-sim serve: cannot serve on " << SERVE_ADDRESS << ":" << options.port << ": " << problem << '\n';
    }
    return taken && options.portGiven ? SERVE_PORT_TAKEN : 1;
  }
  Routes routes(session, newSessionToken(), port);
  g_front = &front;
  auto previousInt = std::signal(SIGINT, onSignal);
  auto previousTerm = std::signal(SIGTERM, onSignal);
  if (options.out)
    *options.out << "vtalarm-sim serve: http://" << SERVE_ADDRESS << ":" << port << "/?token=" << routes.token() << std::endl;
  front.serve([&routes](const HttpRequest& req) { return routes.answer(req); });
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  g_front = nullptr;
  return 0;
}

void stopServing() {
  if (HttpFront* f = g_front.load()) f->stop();
}

}  // namespace sim
