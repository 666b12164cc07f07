// serve_http_test.cpp - the served page's HTTP side, spoken to over raw
// sockets: the front's bounds (request line, head, header lines, body,
// chunked bodies, slow and idle clients, connections) and its stop with
// slow clients connected; and the runner's `serve` itself: malformed
// requests answered 4xx with a reason, a bound on event streams, Ctrl-C and
// SIGTERM ending it with a slow client connected, and a port another serve
// holds refused with exit code 2.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "device_fixture.h"
#include "serve/http_front.h"
#include "serve/server.h"

namespace {

using namespace std::chrono_literals;

// With no line end in the reply, find gives npos and substr returns the whole text, so an empty
// reply has an empty status and fails a comparison instead of throwing.
std::string statusOf(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// A raw client connection to the loopback port.
class Client {
 public:
  // A refused connect is only recorded in connected_; the caller has to check it, since the
  // constructor neither throws nor fails the test.
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  }
  // Closing here is what gives a connection back to the front, so a test holds connections open by
  // keeping its Client objects alive.
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  // Sends what the server takes of bytes; false once it takes no more.
  bool send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      pollfd p{fd_, POLLOUT, 0};
      // Waits up to 2 s for room in the socket's buffer. A timeout (0) and an error (-1) both
      // count as the server taking no more.
      if (poll(&p, 1, 2000) <= 0) return false;
      // The kernel may take only part of the bytes, hence the loop over done. Without
      // MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and end
      // the whole test process.
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // What comes until the server closes or wait passes with nothing new.
  std::string reply(std::chrono::milliseconds wait = 3000ms) {
    std::string out;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // The wait starts anew with each read, so it bounds the silence and not the total time.
      // Running out of it returns what came so far and leaves closed_ false, which is how callers
      // tell a quiet server from one that hung up.
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return out;
      char buffer[4096];
      ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      // Zero is an orderly close, a negative result a reset or another error; both count as
      // closed.
      if (n <= 0) {
        closed_ = true;
        return out;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  // True only after reply() has met the end of the connection; send() and status() leave it
  // unchanged.
  bool closed() const { return closed_; }
  // The answer's status line, read as it comes (a stream never ends).
  std::string status(std::chrono::milliseconds wait = 3000ms) {
    std::string out;
    // Reads one byte at a time so that nothing after the status line is consumed: the rest of the
    // answer stays in the socket for a later read. On a timeout or a close, the part of the line
    // that came is returned.
    while (out.find("\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      char c;
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || recv(fd_, &c, 1, 0) != 1) break;
      out += c;
    }
    return statusOf(out);
  }
  // Sends head, then fill bytes of filler, until the server answers.
  void sendUntilAnswered(const std::string& head, size_t fill, char filler) {
    if (!send(head)) return;
    std::string piece(64 * 1024, filler);
    for (size_t sent = 0; sent < fill; sent += piece.size()) {
      pollfd p{fd_, POLLIN, 0};
      // A poll that does not wait looks for an answer, or a close, before each 64 KiB piece. A
      // fill of 128 MiB would be 2048 pieces, but the loop ends at the first sign of the server.
      // The last piece is cut to what remains of fill; a fill of 0 sends the head alone.
      if (poll(&p, 1, 0) > 0 || !send(piece.substr(0, std::min(piece.size(), fill - sent)))) return;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The body starts after the first blank line, 4 bytes past where its "\r\n\r\n" is found. A reply
// without one gives an empty body.
std::string bodyOf(const std::string& reply) {
  size_t at = reply.find("\r\n\r\n");
  return at == std::string::npos ? "" : reply.substr(at + 4);
}

// A front on a free port answering every request with its body's length,
// served on a thread of its own until stopped.
class FrontFixture {
 public:
  explicit FrontFixture(sim::HttpLimits limits) : front_(limits) {
    bool taken = false;
    // Port 0 lets the system choose a free port. Binding happens here, before the serving thread
    // starts, so port() is settled once the constructor returns.
    EXPECT_EQ(front_.bind("127.0.0.1", 0, &taken), "");
    done_ = std::async(std::launch::async, [this] {
      front_.serve([](const sim::HttpRequest& req) {
        sim::HttpResponse res;
        res.body = std::to_string(req.body.size());
        return res;
      });
    });
  }
  ~FrontFixture() {
    // The stop has to come first: serve returns only once it is stopped, and the wait would
    // otherwise never end.
    front_.stop();
    done_.wait();
  }
  int port() const { return front_.port(); }
  sim::HttpFront& front() { return front_; }
  std::future<void>& done() { return done_; }

 private:
  // Declared before done_, so it is destroyed after it; the serving thread uses front_ and must
  // have ended by then.
  sim::HttpFront front_;
  std::future<void> done_;
};

// Builds a chunked body: each chunk is its size in hex, the data and a line end, and a chunk of
// size 0 closes the body. chunked(4, 1000) writes "3e8" four times and carries 4000 bytes. The
// size must not be 0, as the first chunk would then already end the body.
std::string chunked(size_t chunks, size_t size) {
  std::string body;
  char line[32];
  snprintf(line, sizeof(line), "%zx\r\n", size);
  for (size_t i = 0; i < chunks; ++i) body += line + std::string(size, 'x') + "\r\n";
  return body + "0\r\n\r\n";
}

// Ends with the blank line that closes the head, so a test appends its chunks directly.
const std::string POST_CHUNKED = "POST /x HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(HttpFrontTest, RequestsOutsideTheBoundsAreRefusedWithAReason) {
  // One front serves all the cases in turn, so each refusal must also leave it able to answer the
  // next client.
  FrontFixture fixture{sim::HttpLimits{}};
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  // These 100 lines come to less than 1 KiB, far below the 16 KiB at which the head is refused, so
  // the case tests the number of lines and not their size.
  for (int i = 0; i < 100; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* what;
    std::string request;
    std::string status;
    size_t fill = 0;  // bytes of filler sent after the request, while no answer comes
    char filler = 'a';
  };
  // Each case is built to meet one bound. 65537 is one byte past 64 KiB; chunked(1000, 1000)
  // passes the bound only by the sum of its small chunks; "fffffff" announces 268435455 bytes and
  // sends none, so the refusal has to come from the size line alone.
  const Case cases[] = {
      {"a plain request", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK"},
      {"a request line of 128 MiB, refused at its first 8 KiB", "GET /", "HTTP/1.1 414 URI Too Long", 128 << 20},
      {"header lines without end, refused at 16 KiB", "GET / HTTP/1.1\r\n", "HTTP/1.1 431 Request Header Fields Too Large",
       64 << 20, 'h'},
      {"100 header lines", manyHeaders + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a length past the body's bound", "POST /x HTTP/1.1\r\nContent-Length: 65537\r\n\r\n",
       "HTTP/1.1 413 Content Too Large"},
      {"chunks past the body's bound", POST_CHUNKED + chunked(1000, 1000), "HTTP/1.1 413 Content Too Large"},
      {"one chunk past the body's bound", POST_CHUNKED + "fffffff\r\n", "HTTP/1.1 413 Content Too Large"},
      {"a chunk size that is no number", POST_CHUNKED + "zz\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a chunk longer than its size", POST_CHUNKED + "2\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a length and chunks", "POST /x HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"another transfer coding", "POST /x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"a length that is no number", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"no request line", "\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"another protocol", "GET / SPDY/3\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
      {"a header line without a name", "GET / HTTP/1.1\r\n: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const Case& c : cases) {
    Client client(fixture.port());
    ASSERT_TRUE(client.connected());
    client.sendUntilAnswered(c.request, c.fill, c.filler);  // a refused one is cut off early
    std::string reply = client.reply();
    EXPECT_EQ(statusOf(reply), c.status) << c.what;
    if (c.status != "HTTP/1.1 200 OK") {
      // rfind from position 0 can match only at the start, so this checks that the body begins
      // with the prefix.
      EXPECT_EQ(bodyOf(reply).rfind("{\"refused\":\"", 0), 0u) << c.what << ": " << bodyOf(reply);
      EXPECT_EQ(bodyOf(reply).find('\n'), std::string::npos) << c.what;
      EXPECT_TRUE(client.closed()) << c.what;
    }
  }
  // The chunks within the bound came whole.
  Client client(fixture.port());
  // The handler answers with the length of the body it got, so "4000" shows four chunks of 1000
  // bytes joined without their framing. The request does not ask for a close, hence the short wait
  // for silence below.
  client.send(POST_CHUNKED + chunked(4, 1000));
  EXPECT_EQ(bodyOf(client.reply(500ms)), "4000");
}

TEST(HttpFrontTest, SlowAndIdleClientsAreClosed) {
  sim::HttpLimits limits;
  // The gap of about 100 ms between bytes stays under the idle limit, while the 27 bytes of the
  // slow request need some 2.7 s, well over 600 ms. So it is the request's time that runs out, not
  // the idle time.
  limits.request = 600ms;
  limits.idle = 300ms;
  FrontFixture fixture(limits);
  // A byte every 100 ms: refused once the request's time is up.
  {
    Client slow(fixture.port());
    std::string request = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    std::string reply;
    for (char c : request) {
      if (!slow.send(std::string(1, c))) break;
      // This read paces the loop as well: it waits 100 ms for an answer before the next byte goes
      // out, and keeps whatever part of a refusal arrives.
      reply += slow.reply(100ms);
      if (slow.closed()) break;
    }
    reply += slow.reply();
    EXPECT_EQ(statusOf(reply), "HTTP/1.1 408 Request Timeout");
    EXPECT_TRUE(slow.closed());
  }
  // A connection that sends nothing is closed without a word; one that
  // kept its connection after a request, the same.
  {
    Client idle(fixture.port());
    // reply() waits 3 s, ten times the idle limit, so returning with closed() true means the front
    // ended the connection, not that the wait ran out.
    EXPECT_EQ(idle.reply(), "");
    EXPECT_TRUE(idle.closed());
    Client kept(fixture.port());
    kept.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(statusOf(kept.reply()), "HTTP/1.1 200 OK");
    EXPECT_TRUE(kept.closed());
  }
}

TEST(HttpFrontTest, ConnectionsAreBounded) {
  sim::HttpLimits limits;
  limits.connections = 4;
  FrontFixture fixture(limits);
  // As many connections as the bound, each answered and kept open: one
  // more is answered 503 at once and closed.
  const std::string request = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
  // Held by pointer because a copied Client would share the descriptor, and destroying either copy
  // would close it for both.
  std::vector<std::unique_ptr<Client>> held;
  for (size_t i = 0; i < limits.connections; ++i) {
    held.push_back(std::make_unique<Client>(fixture.port()));
    held.back()->send(request);
    // Waiting for each answer makes sure the connection is counted before the next one opens, so
    // the extra client certainly meets a full front.
    EXPECT_EQ(held.back()->status(), "HTTP/1.1 200 OK");
  }
  Client extra(fixture.port());
  extra.send(request);
  EXPECT_EQ(statusOf(extra.reply()), "HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(extra.closed());
  // Once they are closed, the front answers again.
  held.clear();
  std::string status;
  // The front notices the closed connections in its own time, so a 503 is tolerated for up to 50
  // tries with 100 ms between them.
  for (int i = 0; i < 50 && status != "HTTP/1.1 200 OK"; ++i) {
    Client after(fixture.port());
    after.send(request);
    status = after.status();
    if (status != "HTTP/1.1 200 OK") std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(status, "HTTP/1.1 200 OK");
}

// Stopped with slow clients mid-request and one that reads nothing of a
// long answer, the front closes them and returns at once.
TEST(HttpFrontTest, StopClosesSlowClients) {
  sim::HttpLimits limits;
  // Limits of ten minutes cannot run out during the test, so only stop() can end these clients
  // within the 5 s allowed below.
  limits.request = 600s;
  limits.idle = 600s;
  limits.write = 600s;
  sim::HttpFront front(limits);
  bool taken = false;
  ASSERT_EQ(front.bind("127.0.0.1", 0, &taken), "");
  std::future<void> done = std::async(std::launch::async, [&front] {
    front.serve([](const sim::HttpRequest&) {
      sim::HttpResponse res;
      res.stream = [](const sim::HttpWrite& write) {
        // Writes until write returns false. The stop has to make it do so, or this handler would
        // never return and serve could not end.
        while (write(std::string(1 << 16, 'x'))) {
        }
      };
      return res;
    });
  });
  Client slow(front.port()), reading(front.port());
  // This head is never finished, and the other client never reads, so the endless answer fills the
  // socket buffers and its writer is stuck when the stop comes.
  slow.send("GET / HTTP/1.1\r\nHo");
  reading.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  std::this_thread::sleep_for(100ms);
  front.stop();
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST(HttpFrontTest, APortIsBoundByOneFrontAlone) {
  sim::HttpFront first, second;
  // Starts as true so that the check below proves bind set it to false.
  bool taken = true;
  ASSERT_EQ(first.bind("127.0.0.1", 0, &taken), "");
  EXPECT_FALSE(taken);
  EXPECT_NE(second.bind("127.0.0.1", first.port(), &taken), "");
  EXPECT_TRUE(taken);
}

// ---- the runner's serve ----

std::string fileText(const std::filesystem::path& file) {
  // A file that does not exist yet reads as empty text, which lets ready() poll the output before
  // the child has created it.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `vtalarm-sim serve` of the three-point scenario, its output in folder.
class Served {
 public:
  Served(const std::filesystem::path& folder, const std::string& port, const std::string& name = "serve") {
    // The name keeps the output of two serves in one folder apart.
    out_ = folder / (name + ".out");
    err_ = folder / (name + ".err");
    std::string scenario = (std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json").string();
    std::string files = (folder / (name + "-files")).string();
    pid_ = fork();
    if (pid_ == 0) {
      // The child leaves by _exit, which skips the flushing of stdio buffers and the exit handlers
      // copied from the test process. 126 means its output could not be redirected, 127 that the
      // program could not be started.
      if (!freopen(out_.c_str(), "w", stdout) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
      execl(VTA_SIM_EXE, VTA_SIM_EXE, "serve", scenario.c_str(), "--port", port.c_str(), "--speed", "max", "--paused",
            "--out", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Served() {
    // Once waitpid has collected the child, its pid may belong to another process, so only an
    // uncollected one is killed. Tests that never end serve themselves rely on this.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits for the address line; false when serve ended first.
  bool ready() {
    // Looks up to 400 times, 25 ms apart, so about 10 s.
    for (int i = 0; i < 400; ++i) {
      std::string line = fileText(out_);
      size_t at = line.find("127.0.0.1:"), token = line.find("token=");
      if (at != std::string::npos && line.find('\n') != std::string::npos) {
        port = std::atoi(line.c_str() + at + 10);
        this->token = line.substr(token + 6, 32);
        return true;
      }
      // A child can be collected only once, so its status is kept in status_ for a later
      // exitWithin().
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return false;
      }
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }
  // The exit status within wait, else -1.
  int exitWithin(std::chrono::milliseconds wait) {
    for (auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
      if (exited_ || waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        // A death by signal is reported as 128 plus its number, 143 for SIGTERM for example, so it
        // cannot pass for the clean exit code 0.
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  void signal(int sig) { kill(pid_, sig); }
  std::string err() const { return fileText(err_); }
  std::string request(const std::string& method, const std::string& path, const std::string& body = "") {
    Client client(port);
    std::string host = "127.0.0.1:" + std::to_string(port);
    // Asking for a close lets reply() return as soon as the answer is complete instead of after 3
    // s of silence. The Host carries the port that ready() found, so ready() has to succeed first.
    client.send(method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nX-Session-Token: " + token +
                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return client.reply();
  }
  int port = 0;
  std::string token;

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

TEST(ServeHttpTest, MalformedRequestsGetA4xxAndAReason) {
  testsupport::TempDir dir;
  Served serve(dir.path(), "0");
  ASSERT_TRUE(serve.ready()) << serve.err();
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    const char* status;
  };
  // 400 is expected where the body cannot be read as a request, 409 where it is well formed but
  // names a kind or value that is not taken. The valid step at the end shows that the refusals
  // before it did no harm.
  const Case cases[] = {
      {"POST", "/input", R"({"kind":["array"]})", "HTTP/1.1 400 Bad Request"},
      {"POST", "/input", R"({"value":"up"})", "HTTP/1.1 400 Bad Request"},
      {"POST", "/input", R"({"kind":"key","value":"sideways"})", "HTTP/1.1 409 Conflict"},
      {"POST", "/input", R"({"kind":"save"})", "HTTP/1.1 409 Conflict"},
      {"POST", "/input", "{\"kind\":", "HTTP/1.1 400 Bad Request"},
      {"POST", "/input", "[1,2]", "HTTP/1.1 400 Bad Request"},
      {"POST", "/control", R"({"step":"yes"})", "HTTP/1.1 400 Bad Request"},
      {"POST", "/control", R"({"speed":3})", "HTTP/1.1 400 Bad Request"},
      {"POST", "/control", R"({"paused":"no"})", "HTTP/1.1 400 Bad Request"},
      {"POST", "/control", "\xff\xfe", "HTTP/1.1 400 Bad Request"},
      {"GET", "/input", "", "HTTP/1.1 405 Method Not Allowed"},
      {"POST", "/log", "", "HTTP/1.1 405 Method Not Allowed"},
      {"GET", "/../../etc/passwd", "", "HTTP/1.1 404 Not Found"},
      {"POST", "/control", R"({"step":true})", "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    std::string reply = serve.request(c.method, c.path, c.body);
    EXPECT_EQ(statusOf(reply), c.status) << c.method << " " << c.path << " " << c.body;
    std::string body = bodyOf(reply);
    if (std::string(c.status) != "HTTP/1.1 200 OK") {
      EXPECT_TRUE(body.rfind("{\"refused\":\"", 0) == 0 && body.find('\n') == std::string::npos) << body;
    }
  }
  serve.signal(SIGTERM);
  EXPECT_EQ(serve.exitWithin(10s), 0);
}

TEST(ServeHttpTest, EventStreamsAreBounded) {
  testsupport::TempDir dir;
  Served serve(dir.path(), "0");
  ASSERT_TRUE(serve.ready()) << serve.err();
  // Here the token travels in the query, while request() sends it as a header.
  std::string head = "GET /stream?token=" + serve.token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port) + "\r\n\r\n";
  std::vector<std::unique_ptr<Client>> streams;
  for (int i = 0; i < sim::SERVE_MAX_STREAMS; ++i) {
    streams.push_back(std::make_unique<Client>(serve.port));
    streams.back()->send(head);
    // Each stream is confirmed open before the next starts, and stays open in streams, so the
    // extra one is exactly one past the bound.
    EXPECT_EQ(streams.back()->status(), "HTTP/1.1 200 OK");
  }
  Client extra(serve.port);
  extra.send(head);
  EXPECT_EQ(extra.status(), "HTTP/1.1 503 Service Unavailable");
  // The page's other requests are still answered.
  EXPECT_EQ(statusOf(serve.request("GET", "/screen.png")), "HTTP/1.1 200 OK");
}

TEST(ServeHttpTest, SignalsEndServeWithASlowClientConnected) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::TempDir dir;
    Served serve(dir.path(), "0");
    ASSERT_TRUE(serve.ready()) << serve.err();
    Client slow(serve.port), stream(serve.port);
    slow.send("GET / HTTP/1.1\r\nHo");
    stream.send("GET /stream?token=" + serve.token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port) + "\r\n\r\n");
    // Once the status line is here the stream is being served, so the signal meets a running
    // stream as well as an unfinished request.
    EXPECT_EQ(stream.status(), "HTTP/1.1 200 OK");
    serve.signal(sig);
    EXPECT_EQ(serve.exitWithin(5s), 0);
  }
}

TEST(ServeHttpTest, APortAnotherServeHoldsIsRefused) {
  testsupport::TempDir dir;
  Served first(dir.path(), "0", "first");
  ASSERT_TRUE(first.ready()) << first.err();
  Served second(dir.path(), std::to_string(first.port), "second");
  // ready() returns false as soon as it collects the ended process; exitWithin() then reports the
  // status it kept.
  EXPECT_FALSE(second.ready());
  EXPECT_EQ(second.exitWithin(5s), 2);
  EXPECT_NE(second.err().find("port " + std::to_string(first.port) + " is taken"), std::string::npos) << second.err();
  // The first still answers every request.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(statusOf(first.request("GET", "/screen.png")), "HTTP/1.1 200 OK");
}

}  // namespace
