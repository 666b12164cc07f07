// batch_replay.h - many drives replayed at once: `vtalarm-sim replay
// --points F --track A.gpx --track B.gpx ...` (or --track FOLDER) runs one
// runner process a drive, as many at a time as there are cores (--jobs),
// each with a device of its own, and writes DIR/NAME/ per drive (its
// report, screenshots, device files, summary.json and replay.log) and
// DIR/index.html with a row per drive. The longest tracks start first, one
// drive a core; more machines are GNU parallel's or a job scheduler's.
//
// A drive's folder is made when the drive starts. Ctrl-C or SIGTERM stops
// the batch: its running drives are stopped (each leaves its
// INTERRUPTED.txt), no further drive starts, and the index and
// DIR/INTERRUPTED.txt say which drives ended, which were stopped and which
// never started.
#ifndef VTALARM_SIM_CLI_BATCH_REPLAY_H
#define VTALARM_SIM_CLI_BATCH_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace sim {

// One drive of a batch given as it is: its track, its folder under DIR,
// and the options it gets besides the batch's (a window of a long log).
struct BatchPart {
  std::filesystem::path track;
  std::string name;
  std::vector<std::string> options;
};

struct BatchReplay {
  std::vector<std::string> tracks;     // files or folders of track files
  std::vector<BatchPart> parts;        // or the drives themselves (tracks is then not used)
  std::vector<std::string> passOn;     // options every drive's replay gets (--points F, --screen ...)
  std::filesystem::path points;        // the points file (in passOn too)
  std::filesystem::path outDir;
  unsigned jobs = 0;                   // 0: one a core
  bool screenshotThreads = true;       // false: no drive writes its screenshots on a thread of its own
};

// The cores this process may run on (its affinity, as a job scheduler or
// taskset leaves it), at least 1.
unsigned usableCores();
// The CPUs themselves, by number; none when they cannot be read.
std::vector<int> usableCpus();

// How many drives may run at once with `left` drives not yet ended
// (running or waiting): `jobs` when given; otherwise one a core.
unsigned drivesToRun(unsigned jobs, unsigned cores, size_t left);

// Which drives get a thread of their own for their screenshots and their
// report: those that would run more than half their time while at most
// half the cores run drives, so that the thread has a core. The batch
// plans it when it starts, from the drives' expected lengths (their
// tracks' sizes) in start order, each drive started on the first of the
// `atOnce` places to come free: a batch of few drives gives every drive a
// thread; a long one gives them to its last drives, which would otherwise
// leave cores idle at its end. Where drives fill the cores, a second
// thread would only take turns with the other drives, and the hand-over
// between the two costs time of its own.
std::vector<bool> driveThreads(const std::vector<uintmax_t>& lengths, unsigned atOnce, unsigned cores);

// The batch's index page in its folder.
inline constexpr const char* BATCH_INDEX_FILE = "index.html";

// Each drive's folder under DIR, in the order of tracks: the track's name
// without its extension, made unique across the batch with -2, -3 ...
// (never a name another track has of its own: drive.gpx, a/drive.gpx and
// drive-2.gpx get drive, drive-3 and drive-2); a name that is no plain
// file name, or one of the batch's own files, becomes "drive".
std::vector<std::string> driveFolderNames(const std::vector<std::filesystem::path>& tracks);

// The tracks' sizes in bytes, 0 for one that cannot be read.
std::vector<uintmax_t> trackSizes(const std::vector<std::filesystem::path>& tracks);
// The order the drives start in (indexes into the sizes): the biggest
// file, the longest drive, first; equal sizes in the order given.
std::vector<size_t> startOrder(const std::vector<uintmax_t>& sizes);

// The tracks named (a folder gives its .gpx and .csv files, by name), and
// a note for each file of a folder that is left out and why: a pipe, a
// device, a folder, a link to nothing or a link out of the folder (which
// is not read). Throws std::runtime_error for a track named that is
// neither a file nor a folder, or a folder that gives no track.
struct BatchTracks {
  std::vector<std::filesystem::path> tracks;
  std::vector<std::string> skipped;  // "FILE: left out: why"
};
BatchTracks batchTracks(const std::vector<std::string>& tracks);

// Runs the batch; gives the exit code (the worst of the drives').
int runBatchReplay(const BatchReplay& batch, CliStreams io);

}  // namespace sim

#endif
