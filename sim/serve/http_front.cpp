// http_front.cpp - the served page's HTTP/1.1 front (see http_front.h):
// the exclusive bind, the accept loop with its bound on connections, one
// thread a connection reading requests within the limits, and the answers.
#include "serve/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "files/text_fields.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// A header's value without the optional white space (space and tab, no
// other blank) HTTP allows around it.
std::string withoutOws(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// The refusal of a request that did not come as it must.
struct Refusal {
  int status;
  std::string reason;
};

std::string refusalBody(const std::string& reason) {
  std::string out = "{\"refused\":\"";
  for (char c : reason) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"}";
}

}  // namespace

const char* httpStatusText(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string HttpRequest::header(const std::string& name) const {
  std::string want = lowerAscii(name);
  for (const auto& [k, v] : headers)
    if (lowerAscii(k) == want) return v;
  return "";
}

std::string HttpRequest::param(const std::string& name) const {
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    size_t eq = pair.find('=');
    if (percentDecoded(pair.substr(0, eq)) == name) return eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1));
    at = end + 1;
  }
  return "";
}

HttpFront::HttpFront(HttpLimits limits) : limits_(limits) { wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

HttpFront::~HttpFront() {
  if (listen_ >= 0) close(listen_);
  if (wake_ >= 0) close(wake_);
}

std::string HttpFront::bind(const std::string& address, int port, bool* taken) {
  if (taken) *taken = false;
  if (listen_ >= 0) close(listen_);
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
  // A port left in TIME_WAIT by an earlier serve may be bound again; one
  // another program listens on may not (no SO_REUSEPORT: nobody shares it).
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return "not an IPv4 address: " + address;
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listen_, 64) != 0) {
    int e = errno;
    close(listen_);
    listen_ = -1;
    if (taken) *taken = e == EADDRINUSE;
    return std::strerror(e);
  }
  socklen_t len = sizeof(addr);
  getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return "";
}

void HttpFront::stop() {
  stopping_.store(true);
  uint64_t one = 1;
  ssize_t ignored = write(wake_, &one, sizeof(one));
  (void)ignored;
}

bool HttpFront::waitFor(int fd, bool forWrite, Clock::time_point deadline) {
  for (;;) {
    if (stopping_) return false;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {wake_, POLLIN, 0}};
    int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) return false;
    if (fds[1].revents) return false;
    if (n > 0 && fds[0].revents) return true;
  }
}

bool HttpFront::writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  Clock::time_point deadline = Clock::now() + limits_.write;
  while (done < bytes.size()) {
    if (!waitFor(fd, true, deadline)) return false;
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads one request from the connection into req. False: no answer is due
// (the client left or was idle too long, or the front stops) when refusal
// is 0, else the refusal's status and reason are to be sent.
bool HttpFront::readRequest(int fd, std::string& buffer, HttpRequest& req, int& refusal, std::string& reason) {
  refusal = 0;
  Clock::time_point deadline = Clock::now() + limits_.idle;
  bool timedOut = false;
  // More bytes into buffer; false when none came before the deadline.
  auto more = [&]() {
    if (!waitFor(fd, false, deadline)) {
      timedOut = !stopping_;
      return false;
    }
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  };
  auto refuse = [&](int status, const std::string& why) {
    refusal = status;
    reason = why;
    return false;
  };
  if (buffer.empty() && !more()) return false;  // idle: closed without a word
  deadline = Clock::now() + limits_.request;
  auto late = [&] { return timedOut ? refuse(408, "the request did not come in time") : false; };

  // The head, within its bounds as it comes.
  size_t headEnd;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    size_t firstLine = buffer.find("\r\n");
    if (firstLine == std::string::npos && buffer.size() > limits_.requestLine)
      return refuse(414, "the request line is longer than " + std::to_string(limits_.requestLine) + " bytes");
    if (buffer.size() > limits_.head) return refuse(431, "the request's head is larger than " + std::to_string(limits_.head) + " bytes");
    if (static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '\n')) > limits_.headers + 1)
      return refuse(431, "the request has more than " + std::to_string(limits_.headers) + " header lines");
    if (!more()) return late();
  }
  if (headEnd + 4 > limits_.head) return refuse(431, "the request's head is larger than " + std::to_string(limits_.head) + " bytes");
  std::string head = buffer.substr(0, headEnd);
  buffer.erase(0, headEnd + 4);

  std::vector<std::string> lines;
  for (size_t at = 0; at <= head.size();) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    lines.push_back(head.substr(at, end - at));
    at = end + 2;
  }
  if (lines[0].size() > limits_.requestLine)
    return refuse(414, "the request line is longer than " + std::to_string(limits_.requestLine) + " bytes");
  if (lines.size() - 1 > limits_.headers)
    return refuse(431, "the request has more than " + std::to_string(limits_.headers) + " header lines");
  const std::string& line = lines[0];
  size_t sp1 = line.find(' '), sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos || sp1 == 0 || sp2 == sp1 + 1)
    return refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
  req.method = line.substr(0, sp1);
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(505, "only HTTP/1.1 and HTTP/1.0 are spoken");
  if (target[0] != '/') return refuse(400, "the target is not a path");
  size_t q = target.find('?');
  req.path = target.substr(0, q);
  req.query = q == std::string::npos ? "" : target.substr(q + 1);
  req.headers.clear();
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t colon = lines[i].find(':');
    if (colon == std::string::npos || colon == 0 || lines[i][0] == ' ' || lines[i][0] == '\t')
      return refuse(400, "a header line is not NAME: VALUE");
    req.headers.emplace_back(lines[i].substr(0, colon), withoutOws(lines[i].substr(colon + 1)));
  }
  req.http10 = version == "HTTP/1.0";

  // The body: a length, or chunks, each held to the bound before it is read.
  std::string encoding = lowerAscii(req.header("Transfer-Encoding"));
  std::string length = req.header("Content-Length");
  if (!encoding.empty() && encoding != "chunked") return refuse(501, "the only transfer coding taken is chunked");
  if (!encoding.empty() && !length.empty()) return refuse(400, "a request has a length or chunks, not both");
  std::string expect = lowerAscii(req.header("Expect"));
  if (!expect.empty() && expect != "100-continue") return refuse(417, "the only expectation met is 100-continue");
  size_t bodyLength = 0;
  if (!length.empty()) {
    if (length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
      return refuse(400, "the Content-Length is not a number");
    bodyLength = std::stoull(length);
    if (bodyLength > limits_.body)
      return refuse(413, "the body is larger than " + std::to_string(limits_.body) + " bytes");
  }
  if (!expect.empty() && (bodyLength > 0 || !encoding.empty()) && buffer.empty() &&
      !writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  req.body.clear();
  if (encoding.empty()) {
    while (buffer.size() < bodyLength)
      if (!more()) return late();
    req.body = buffer.substr(0, bodyLength);
    buffer.erase(0, bodyLength);
    return true;
  }
  for (;;) {
    size_t eol;
    while ((eol = buffer.find("\r\n")) == std::string::npos) {
      if (buffer.size() > 64) return refuse(400, "a chunk's size line is too long");
      if (!more()) return late();
    }
    std::string sizeText = buffer.substr(0, buffer.find_first_of(";\r"));
    buffer.erase(0, eol + 2);
    if (sizeText.empty() || sizeText.size() > 8 || std::any_of(sizeText.begin(), sizeText.end(), [](char c) { return hexDigit(c) < 0; }))
      return refuse(400, "a chunk's size is not a hexadecimal number");
    size_t size = std::stoul(sizeText, nullptr, 16);
    if (size == 0) break;
    if (size > limits_.body - req.body.size())
      return refuse(413, "the body is larger than " + std::to_string(limits_.body) + " bytes");
    while (buffer.size() < size + 2)
      if (!more()) return late();
    if (buffer.compare(size, 2, "\r\n") != 0) return refuse(400, "a chunk does not end where its size says");
    req.body.append(buffer, 0, size);
    buffer.erase(0, size + 2);
  }
  // Trailer lines, up to the empty line; held to the head's bound.
  for (size_t trailer = 0;;) {
    size_t eol;
    while ((eol = buffer.find("\r\n")) == std::string::npos) {
      if (buffer.size() > limits_.head) return refuse(431, "the request's trailer is too large");
      if (!more()) return late();
    }
    trailer += eol + 2;
    if (trailer > limits_.head) return refuse(431, "the request's trailer is too large");
    buffer.erase(0, eol + 2);
    if (eol == 0) return true;
  }
}

void HttpFront::connection(int fd, const HttpHandler& handler) {
  std::string buffer;
  for (;;) {
    HttpRequest req;
    int refusal = 0;
    std::string reason;
    if (!readRequest(fd, buffer, req, refusal, reason)) {
      if (refusal) {
        std::string body = refusalBody(reason);
        writeAll(fd, "HTTP/1.1 " + std::to_string(refusal) + " " + httpStatusText(refusal) +
                         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
        // What the client still sends is read (a little, for a moment) so
        // that the close does not reset the connection before it has read
        // the refusal.
        shutdown(fd, SHUT_WR);
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(200);
        char sink[4096];
        for (size_t drained = 0; drained < 256 * 1024 && waitFor(fd, false, until);) {
          ssize_t n = recv(fd, sink, sizeof(sink), MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
          if (n > 0) drained += static_cast<size_t>(n);
        }
      }
      break;
    }
    HttpResponse res;
    try {
      res = handler(req);
    } catch (...) {
      res = HttpResponse();
      res.status = 500;
      res.body = refusalBody("the request could not be carried out");
    }
    std::string connection = lowerAscii(req.header("Connection"));
    bool keep = req.http10 ? connection == "keep-alive" : connection != "close";
    if (res.stream) keep = false;
    std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + httpStatusText(res.status) + "\r\n";
    out += "Content-Type: " + res.type + "\r\n";
    for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
    if (!res.stream) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    out += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (req.method != "HEAD") out += res.body;
    if (!writeAll(fd, out)) break;
    if (res.stream) {
      res.stream([this, fd](const std::string& piece) { return !stopping_ && writeAll(fd, piece); });
      break;
    }
    if (!keep) break;
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

void HttpFront::serve(const HttpHandler& handler) {
  struct Open {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Open> open;
  auto reap = [&open] {
    for (auto it = open.begin(); it != open.end();) {
      if (*it->done) {
        it->thread.join();
        it = open.erase(it);
      } else {
        ++it;
      }
    }
  };
  while (!stopping_) {
    pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int n = poll(fds, 2, 1000);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents || stopping_) break;
    reap();
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (open.size() >= limits_.connections) {
      std::string body = refusalBody("too many connections are open");
      std::string out = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ssize_t ignored = send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)ignored;
      close(fd);
      continue;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    open.push_back({std::thread([this, fd, &handler, done] {
                      connection(fd, handler);
                      *done = true;
                    }),
                    done});
  }
  stop();  // every connection sees it and closes
  for (Open& o : open) o.thread.join();
}

}  // namespace sim
