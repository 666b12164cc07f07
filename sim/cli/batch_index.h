// batch_index.h - a batch's DIR/index.html: a row a drive (its report
// linked, alerts, points reached, device time, wall time and result; a
// failed drive's row says why in one line, taken from its replay.log, and
// links the log), a totals row, and the files of the tracks folder left
// out with the reason. A click on a column's head sorts the rows by it
// (a few lines of script in the page; nothing is loaded from elsewhere).
#ifndef VTALARM_SIM_CLI_BATCH_INDEX_H
#define VTALARM_SIM_CLI_BATCH_INDEX_H

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct IndexRow {
  std::string name;           // the drive's folder under DIR
  std::string track;          // the track file's name
  int exitCode = -1;
  double wallSeconds = 0;
  nlohmann::json summary;     // its summary.json, or null
  bool started = false;
  std::string problem;        // why it could not start
};

// Wall seconds as the batch prints them ("1.25 s").
std::string secondsText(double s);

// The one line that says why a drive failed: the last error its replay
// printed (DIR/NAME/replay.log), without the program's name; empty when
// the log holds none.
std::string failureReason(const std::filesystem::path& log);

std::string batchIndexHtml(const std::filesystem::path& outDir, const std::vector<IndexRow>& rows, double wallSeconds,
                           const std::vector<std::string>& skipped);

// Why a file of a tracks folder that is named like a CSV track is no track
// (a places file of names and positions, for make-points, or a table
// without a time column); empty when it may be one.
std::string notATrackCsv(const std::filesystem::path& file);

}  // namespace sim

#endif
