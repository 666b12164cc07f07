// drive_fixture.h - what the speed benchmarks drive past: a generated GPX
// track at one point a second (a car going round a 45 km circle about
// Tokyo at 54 km/h) and 300 points beside that road (plain, "!!" and "!!!"
// in turn); a scratch folder that goes with the benchmark; and a child
// process timed as a whole.
#ifndef VTALARM_BENCH_DRIVE_FIXTURE_H
#define VTALARM_BENCH_DRIVE_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

#include "alarm/proximity.h"

namespace bench {

// The most points a proximity pass looks at.
inline constexpr int DRIVE_POINT_COUNT = static_cast<int>(MAX_EVALUATED_ROWS);

// A GPX track of `seconds` seconds at 1 Hz, starting at 2009-12-18T00:00Z;
// `lap` shifts the start round the circle so that many drives differ.
std::string driveGpx(int seconds, int lap = 0);
// Where the drive is `seconds` after its start (degrees, WGS84).
void drivePosition(double seconds, double& lat, double& lon);
// A program by its name, looked up along PATH.
std::string onPath(const std::string& name);
// A custom information file of the 300 points, in the Tokyo datum.
std::string drivePointsRcm();

// A fresh folder under the system's temporary folder, removed with it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A whole process as seen from outside: its exit, wall time, peak
// resident memory and CPU time.
struct ChildRun {
  int exitCode = -1;
  double wallSeconds = 0;
  double peakMB = 0;
  double cpuSeconds = 0;  // user and system
};

// Runs program with args, its output discarded, and waits for it; started
// through the small vtalarm-bench-child, so that its peak memory is its own.
ChildRun runProcess(const std::string& program, const std::vector<std::string>& args);
// The same for the runner built beside the benchmarks.
ChildRun runSim(const std::vector<std::string>& args);

// The run of the median wall time among runs.
ChildRun medianRun(std::vector<ChildRun> runs);

}  // namespace bench

#endif
