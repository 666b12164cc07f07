// drive_fixture.cpp - the generated drive, the scratch folder and whole
// processes timed from outside.
#include "drive_fixture.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "points/rcm_writer.h"
#include "track/track_time.h"

// Computes the synthetic inputs the speed benchmarks share and times whole processes for them. The
// track and the points come from the same circle constants, so changing the centre, radius or
// scale moves both together. Timing goes through a helper executable that runs the target and
// leaves its figures in a text file, which is read back once the helper has exited with 0. A run
// that yields no figures comes back as a default ChildRun, exit code -1.
extern char** environ;

namespace bench {

namespace {

constexpr double CENTRE_LON = 139.70, CENTRE_LAT = 35.68;  // degrees
constexpr double RADIUS_M = 45000;
constexpr double SPEED_M_PER_S = 15;
constexpr double SIDE_OFFSET_M = 40;  // the points stand beside the road
constexpr double METRES_PER_DEGREE_LAT = 110980.0;
constexpr double PI = 3.14159265358979323846;
constexpr int LAP_SECONDS = 1200;  // how far round each further lap starts

double metresPerDegreeLon() { return 111320.0 * std::cos(CENTRE_LAT * PI / 180); }

}  // namespace

void drivePosition(double seconds, double& lat, double& lon) {
  // Arc length over radius gives radians: 1200 s is 18000 m, so 0.4 rad. Angle 0 is due east of
  // the centre, and the drive heads north from there.
  double angle = SPEED_M_PER_S * seconds / RADIUS_M;
  lat = CENTRE_LAT + RADIUS_M * std::sin(angle) / METRES_PER_DEGREE_LAT;
  lon = CENTRE_LON + RADIUS_M * std::cos(angle) / metresPerDegreeLon();
}

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  // The <= lets an empty last entry be tried too; an empty entry leaves the bare name, which is
  // looked up in the current folder.
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = std::min(dirs.find(':', at), dirs.size());
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return name;
}

std::string driveGpx(int seconds, int lap) {
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
  int64_t start = sim::parseIsoDateTime("2009-12-18T00:00:00Z")->ms;
  // Both ends are included, so there are seconds + 1 points. The lap shifts only the position; the
  // timestamps start at the same moment for every lap.
  for (int s = 0; s <= seconds; ++s) {
    double angle = SPEED_M_PER_S * (s + lap * LAP_SECONDS) / RADIUS_M;
    double lat = CENTRE_LAT + RADIUS_M * std::sin(angle) / METRES_PER_DEGREE_LAT;
    double lon = CENTRE_LON + RADIUS_M * std::cos(angle) / metresPerDegreeLon();
    char line[160];
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%sZ</time></trkpt>\n", lat, lon,
                  sim::isoLocalText(start + s * 1000LL).c_str());
    gpx += line;
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

// In the Tokyo datum, as the host's files hold them (converted as the tool
// converts read-outs).
std::string drivePointsRcm() {
  std::vector<sim::RcmRecord> records;
  static const char* SUFFIX[] = {"", "!!", "!!!"};
  for (int i = 0; i < DRIVE_POINT_COUNT; ++i) {
    double angle = 2 * PI * i / DRIVE_POINT_COUNT;
    double r = RADIUS_M + SIDE_OFFSET_M;
    // Degrees times 3.6e6 are thousandths of an arc second. Both coordinates stay in locals
    // because each converted value below needs the unconverted pair.
    double lat = static_cast<double>(std::llround((CENTRE_LAT + r * std::sin(angle) / METRES_PER_DEGREE_LAT) * 3.6e6));
    double lon = static_cast<double>(std::llround((CENTRE_LON + r * std::cos(angle) / metresPerDegreeLon()) * 3.6e6));
    sim::RcmRecord rec;
    rec.name = "地点" + std::to_string(i + 1) + SUFFIX[i % 3];
    rec.lat = static_cast<int32_t>(lat * 1.00010696 - lon * 1.7467e-05 - 16567.2);
    rec.lon = static_cast<int32_t>(lat * 4.6047e-05 + lon * 1.000083049 - 36147.6);
    records.push_back(rec);
  }
  return sim::rcmFileBytes(records);
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-bench-XXXXXX").string();
  // mkdtemp fills in the X's inside pattern itself, so the folder's real name is known only after
  // the call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, remove_all reports a failed deletion there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path file = path_ / name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a child process opens the file.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

ChildRun runProcess(const std::string& program, const std::vector<std::string>& args) {
  // One folder serves all calls and each overwrites the same result file, so calls must not
  // overlap.
  static const ScratchFolder results;
  std::string result = (results.path() / "usage").string();
  std::vector<std::string> all{VTA_BENCH_CHILD_PATH, result, program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of all, which must not change from here until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ChildRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  // This is the helper's own status; the timed program's exit code arrives through the result
  // file.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  std::ifstream in(result);
  long long wallUs = 0, peakKb = 0, userUs = 0, sysUs = 0;
  // A partial read may already have changed run, so a fresh ChildRun is returned.
  if (!(in >> run.exitCode >> wallUs >> peakKb >> userUs >> sysUs)) return ChildRun{};
  run.wallSeconds = static_cast<double>(wallUs) / 1e6;
  run.peakMB = static_cast<double>(peakKb) / 1024.0;
  run.cpuSeconds = static_cast<double>(userUs + sysUs) / 1e6;
  return run;
}

ChildRun runSim(const std::vector<std::string>& args) { return runProcess(VTA_SIM_PATH, args); }

ChildRun medianRun(std::vector<ChildRun> runs) {
  if (runs.empty()) return ChildRun{};
  std::sort(runs.begin(), runs.end(), [](const ChildRun& a, const ChildRun& b) { return a.wallSeconds < b.wallSeconds; });
  // For an even count this is the slower of the middle two. Peak and CPU time belong to that same
  // run and are not medians themselves.
  return runs[runs.size() / 2];
}

}  // namespace bench
