// gpsd_client.h - a receiver's reports through gpsd: the address of a
// gpsd, and one connection to it through libgps that watches its JSON
// reports. libgps is loaded when the first connection opens (only `serve
// --gpsd` makes one): it brings D-Bus and systemd's libraries, whose
// loading would add to every other command's start.
#ifndef VTALARM_SIM_GPS_GPSD_CLIENT_H
#define VTALARM_SIM_GPS_GPSD_CLIENT_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace sim {

inline constexpr const char* GPSD_DEFAULT_HOST = "localhost";
inline constexpr const char* GPSD_DEFAULT_PORT = "2947";

struct GpsdAddress {
  std::string host = GPSD_DEFAULT_HOST;
  std::string port = GPSD_DEFAULT_PORT;
  std::string text() const;  // "HOST:PORT" ("[::1]:2947" for an IPv6 address)
};

// "HOST:PORT", "HOST", ":PORT" or "[IPV6]:PORT"; "" is the default
// localhost:2947. Empty, with *problem saying why, for anything else.
std::optional<GpsdAddress> parseGpsdAddress(const std::string& text, std::string* problem);

// One report of gpsd that says where the receiver is, or that it has no
// fix or no receiver.
struct GpsReport {
  enum class Kind { Fix, NoFix, NoReceiver } kind = Kind::NoFix;
  int mode = 0;          // gpsd's: 1 no fix, 2 a 2D fix, 3 a 3D fix
  double lat = 0, lon = 0;  // degrees, WGS84 (a fix)
  std::string time;      // the fix's time as gpsd writes it (ISO, UTC), or ""
  double receivedMs = 0; // the system clock when it was read, ms since 1970
};

// The system clock in milliseconds since 1970.
double systemClockMs();

class GpsdConnection {
 public:
  GpsdConnection();
  ~GpsdConnection();
  GpsdConnection(const GpsdConnection&) = delete;
  GpsdConnection& operator=(const GpsdConnection&) = delete;

  // Connects and asks gpsd for its reports: "" when connected, else why
  // not (libgps cannot be loaded, nothing answers at the address).
  std::string open(const GpsdAddress& address);
  bool isOpen() const;
  enum class Read { Report, Nothing, Lost };
  // Waits up to timeout for the next report that says where the receiver
  // is; Lost when the connection has gone (it is then closed).
  Read next(std::chrono::milliseconds timeout, GpsReport* report);
  void close();

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// What one of gpsd's JSON messages says, if it is a report of the
// receiver's position (TPV) or of a receiver removed (DEVICE with
// "activated": 0); empty for any other message.
std::optional<GpsReport> gpsReportOf(const std::string& message);

}  // namespace sim

#endif
