// gpsd_client.cpp - the connection to gpsd through libgps, loaded at run
// time by its shared object's name (the one the build found), and the
// reading of its reports.
#include "gps/gpsd_client.h"

#include <gps.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "files/loaded_library.h"


namespace sim {

namespace {

// gpsd's messages are single lines well under this.
constexpr int MESSAGE_BYTES = 16384;

// The functions of libgps as pointers. decltype takes their types from gps.h without needing the
// symbols at link time. A null open means that the library could not be used, and problem then
// says why.
struct Libgps {
  static constexpr LibraryFile LIBRARY{VTA_LIBGPS_SONAME, "libgps", VTA_LIBGPS_PACKAGE};
  decltype(&::gps_open) open = nullptr;
  decltype(&::gps_close) close = nullptr;
  decltype(&::gps_stream) stream = nullptr;
  decltype(&::gps_waiting) waiting = nullptr;
  decltype(&::gps_read) read = nullptr;
  decltype(&::gps_errstr) errstr = nullptr;
  std::string problem;

  void take(LoadedLibrary& lib) {
    lib.take(open, "gps_open");
    lib.take(close, "gps_close");
    lib.take(stream, "gps_stream");
    lib.take(waiting, "gps_waiting");
    lib.take(read, "gps_read");
    lib.take(errstr, "gps_errstr");
  }
};

// Loaded once and kept for the process's life.
const Libgps& libgps() { return loadedCalls<Libgps>(); }

}  // namespace

// A colon in the host can only be told from the port's by brackets. parseGpsdAddress() takes them
// off again, so the text reads back as the same address.
std::string GpsdAddress::text() const {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

// Parts left out keep the defaults of GpsdAddress: ":3000" is port 3000 on localhost, "[::1]" is
// that host on port 2947. A colon with nothing after it is refused. problem is written without a
// check, so it must not be null.
std::optional<GpsdAddress> parseGpsdAddress(const std::string& text, std::string* problem) {
  GpsdAddress a;
  if (text.empty()) return a;
  std::string host = text, port;
  bool portGiven = false;
  if (text.front() == '[') {
    size_t close = text.find(']');
    // Only the end of the text or a colon may follow the bracket. In "[::1]:2948" the bracket is
    // at 4, so the port starts at 6.
    if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
      *problem = "expected [IPV6]:PORT, got " + text;
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    portGiven = close + 1 < text.size();
    if (portGiven) port = text.substr(close + 2);
  } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    // When the first colon is not the last, as in "::1:2947", nothing tells where the address ends
    // and the port begins.
    if (text.find(':') != colon) {
      *problem = "an IPv6 address is written in brackets, [ADDRESS]:PORT; got " + text;
      return std::nullopt;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    portGiven = true;
  }
  if (!host.empty()) a.host = host;
  if (portGiven) {
    // At most five digits keep std::stoi from throwing or overflowing; "99999" gets past this and
    // is refused by the range.
    bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) {
      *problem = "expected a port from 1 to 65535, got " + (port.empty() ? std::string("none") : port);
      return std::nullopt;
    }
    a.port = port;
  }
  for (unsigned char c : a.host)
    if (c <= ' ' || c == '/' || c == '[' || c == ']' || c >= 0x7f) {
      *problem = "expected a host name or address, got " + text;
      return std::nullopt;
    }
  return a;
}

double systemClockMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::optional<GpsReport> gpsReportOf(const std::string& message) {
  // With exceptions off, text that is not JSON gives a discarded value, which is no object. m must
  // stay non-const: its operator[] then yields null for a missing key, so the type checks below
  // simply fail.
  nlohmann::json m = nlohmann::json::parse(message, nullptr, false);
  if (!m.is_object() || !m["class"].is_string()) return std::nullopt;
  std::string kind = m["class"].get<std::string>();
  GpsReport r;
  if (kind == "DEVICE") {
    // A receiver unplugged: gpsd says so and keeps the connection.
    if (!m.contains("activated") || !m["activated"].is_number() || m["activated"].get<double>() != 0) return std::nullopt;
    r.kind = GpsReport::Kind::NoReceiver;
    return r;
  }
  if (kind != "TPV" || !m["mode"].is_number_integer()) return std::nullopt;
  r.mode = m["mode"].get<int>();
  if (r.mode == 0) return std::nullopt;  // gpsd has not seen a mode yet
  if (m["time"].is_string()) r.time = m["time"].get<std::string>();
  // A mode of 2 or more without usable coordinates still makes a report, but its kind stays NoFix.
  bool placed = m["lat"].is_number() && m["lon"].is_number();
  if (r.mode >= 2 && placed) {
    r.lat = m["lat"].get<double>();
    r.lon = m["lon"].get<double>();
    if (std::isfinite(r.lat) && std::isfinite(r.lon)) r.kind = GpsReport::Kind::Fix;
  }
  return r;
}

struct GpsdConnection::Data {
  gps_data_t gps{};
  bool open = false;
  char message[MESSAGE_BYTES];
};

GpsdConnection::GpsdConnection() : data_(std::make_unique<Data>()) {}

GpsdConnection::~GpsdConnection() { close(); }

bool GpsdConnection::isOpen() const { return data_->open; }

std::string GpsdConnection::open(const GpsdAddress& address) {
  // Lets a connection be opened again: the old one is released before its gps data is reused.
  close();
  const Libgps& lib = libgps();
  if (!lib.open) return lib.problem;
  errno = 0;
  if (lib.open(address.host.c_str(), address.port.c_str(), &data_->gps) != 0) {
    // Copied at once, as later calls may change errno. A positive code is the system's, so
    // strerror can name it where libgps has no words.
    int code = errno;
    std::string why = lib.errstr(code);
    if (code > 0 && (why.empty() || why == "unknown error")) why = std::strerror(code);
    return "cannot connect to gpsd at " + address.text() + ": " + why;
  }
  // Set before the reports are asked for, because close() does nothing unless it is set, and a
  // refused request must still release the connection.
  data_->open = true;
  if (lib.stream(&data_->gps, WATCH_ENABLE | WATCH_JSON, nullptr) < 0) {
    close();
    return "gpsd at " + address.text() + " did not take the request for its reports";
  }
  return "";
}

// Messages that gpsReportOf() does not take are passed over, and the wait goes on with the time
// that is left. On Report, *report is overwritten; otherwise it is untouched.
GpsdConnection::Read GpsdConnection::next(std::chrono::milliseconds timeout, GpsReport* report) {
  if (!data_->open) return Read::Lost;
  const Libgps& lib = libgps();
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
    // gps_waiting takes microseconds: 100 ms is 100000. A deadline already passed counts as 0,
    // which only looks whether something is there.
    if (!lib.waiting(&data_->gps, static_cast<int>(std::max<int64_t>(0, left.count())))) return Read::Nothing;
    // Ends the loop below at once if the read succeeds without writing a message, instead of
    // reading the previous one again.
    data_->message[0] = '\0';
    int got = lib.read(&data_->gps, data_->message, MESSAGE_BYTES);
    if (got < 0) {
      close();
      return Read::Lost;
    }
    double at = systemClockMs();
    // libgps hands over each of gpsd's lines as it is; a line is one message.
    const char* start = data_->message;
    while (*start) {
      const char* end = std::strchr(start, '\n');
      std::string line = end ? std::string(start, end) : std::string(start);
      if (std::optional<GpsReport> r = gpsReportOf(line)) {
        *report = *r;
        report->receivedMs = at;
        return Read::Report;
      }
      if (!end) break;
      start = end + 1;
    }
    // Without this, a steady flow of other messages could hold the caller past its timeout.
    if (std::chrono::steady_clock::now() >= until) return Read::Nothing;
  }
}

// May be called at any time and repeatedly; the destructor, open() and a failed read all rely on
// that.
void GpsdConnection::close() {
  if (!data_->open) return;
  const Libgps& lib = libgps();
  if (lib.close) lib.close(&data_->gps);
  data_->open = false;
}

}  // namespace sim
