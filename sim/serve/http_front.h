// http_front.h - the served page's HTTP/1.1 front: it binds its port
// exclusively on the loopback address, takes connections up to a bound,
// reads each request within bounds of size and time, hands it to the
// routes and writes the answer (whole, or a stream written piece by
// piece). Everything outside the bounds is answered with a 4xx (or 503)
// and a one-line reason, and the connection is closed. stop() closes every
// open connection, slow or streaming, at once.
#ifndef VTALARM_SIM_SERVE_HTTP_FRONT_H
#define VTALARM_SIM_SERVE_HTTP_FRONT_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct HttpLimits {
  size_t requestLine = 8 * 1024;    // the request line, without its line end
  size_t head = 16 * 1024;          // the request line and every header line together
  size_t headers = 64;              // header lines
  size_t body = 64 * 1024;          // a body, as sent or once its chunks are put together
  size_t connections = 32;          // open at once; one more is answered 503 and closed
  // A request must come whole (head and body) within this of its first
  // byte; a connection waits this long for the next request's first byte.
  std::chrono::milliseconds request{10'000};
  std::chrono::milliseconds idle{5'000};
  std::chrono::milliseconds write{10'000};  // for the client to take each piece of an answer
};

struct HttpRequest {
  std::string method;
  std::string path;   // the target up to '?'
  std::string query;  // after '?', as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool http10 = false;  // an HTTP/1.0 request: its connection closes unless it asks to be kept
  // The value of the first header of that name (any case), or "".
  std::string header(const std::string& name) const;
  // The percent-decoded value of a query parameter, or "".
  std::string param(const std::string& name) const;
};

// A stream's writer: gives false once the client is gone or the front
// stops; the stream should then end.
using HttpWrite = std::function<bool(const std::string& piece)>;

struct HttpResponse {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the answer is a stream with no length: stream is called with
  // the writer until it gives false, and the connection is closed after.
  std::function<void(const HttpWrite& write)> stream;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

const char* httpStatusText(int status);

class HttpFront {
 public:
  explicit HttpFront(HttpLimits limits = {});
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds address:port (0: any free port) for this front alone. Gives ""
  // when bound, else why not; *taken is set when another holds the port.
  std::string bind(const std::string& address, int port, bool* taken);
  int port() const { return port_; }
  // Takes connections until stop(); returns once every connection is closed.
  void serve(const HttpHandler& handler);
  // Safe from any thread and from a signal handler.
  void stop();
  bool stopping() const { return stopping_.load(); }

 private:
  void connection(int fd, const HttpHandler& handler);
  bool readRequest(int fd, std::string& buffer, HttpRequest& req, int& refusal, std::string& reason);
  // Waits until fd is readable (or writable) before the deadline, or the
  // front stops; false then.
  bool waitFor(int fd, bool write, std::chrono::steady_clock::time_point deadline);
  bool writeAll(int fd, const std::string& bytes);

  HttpLimits limits_;
  int listen_ = -1;
  int wake_ = -1;  // an eventfd, readable once stop() is called
  int port_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace sim

#endif
