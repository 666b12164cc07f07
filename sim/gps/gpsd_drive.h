// gpsd_drive.h - a live drive: the receiver's reports through gpsd moving
// the host's read-outs the way a `drive` step does, on a thread of its own.
// Each fix is shown as it comes (the fix indicator lit with the first);
// while gpsd reports no fix, no receiver, or nothing at all for a while,
// or once the connection to it has gone, the indicator is dark and the
// read-outs keep the last position, as a receiver without a fix leaves
// them. A connection that goes is tried again every GPSD_RETRY until gpsd
// answers. Each change is a `gps` step (a `gps` event on the device).
#ifndef VTALARM_SIM_GPS_GPSD_DRIVE_H
#define VTALARM_SIM_GPS_GPSD_DRIVE_H

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gps/gpsd_client.h"
#include "gps/gpx_track_out.h"
#include "model/scenario_model.h"

namespace sim {

inline constexpr std::chrono::milliseconds GPSD_RETRY{1000};
// A fix older than this with no report since counts as lost (a receiver
// that stopped talking, a cable pulled without gpsd noticing).
inline constexpr std::chrono::milliseconds GPSD_SILENT{3000};

struct GpsdDriveOptions {
  GpsdAddress address;
  bool tokyoDatum = false;          // the host shows the Tokyo datum: fixes are converted to it
  GpxTrackOut* trackOut = nullptr;  // the drive as received, or none
  // Hands a step (kind, value) to the device, with what the page shows of
  // the receiver (ServeSession::worldStep).
  std::function<void(const std::string& kind, const Json& value, const Json& shown)> step;
  // A problem to tell the person (a track that can no longer be written).
  std::function<void(const std::string& line)> complain;
};

class GpsdDrive {
 public:
  // connection: already open (serve refuses to start without a gpsd).
  GpsdDrive(GpsdDriveOptions options, std::unique_ptr<GpsdConnection> connection);
  ~GpsdDrive();
  GpsdDrive(const GpsdDrive&) = delete;
  GpsdDrive& operator=(const GpsdDrive&) = delete;
  void start();
  void stop();

 private:
  void run();
  void report(const GpsReport& r);
  void lose(const std::string& status);  // no fix, no receiver or lost
  void say(const std::string& status);
  Json shown() const;

  GpsdDriveOptions options_;
  std::unique_ptr<GpsdConnection> connection_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  // The drive thread's own.
  std::string status_;
  bool lit_ = false;             // the host's indicator
  uint64_t fixes_ = 0;
  Json lastFix_;                 // as the page is shown it
  std::chrono::steady_clock::time_point lastFixAt_{};
  bool trackFailed_ = false;
};

// A fix as the host shows it, in arc-milliseconds (the Tokyo datum when
// tokyoDatum); empty when it lies outside what the read-outs can show.
std::optional<std::pair<int32_t, int32_t>> hostPositionOfFix(double lat, double lon, bool tokyoDatum);

}  // namespace sim

#endif
