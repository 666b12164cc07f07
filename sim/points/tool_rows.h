// tool_rows.h - the rows the tool itself lists for a custom information
// file (its own reader run on a scratch device), and the check a points
// file gets before it is used: a file that gives the tool no point, or
// that plainly is some other kind of file, is refused with what it is.
#ifndef VTALARM_SIM_POINTS_TOOL_ROWS_H
#define VTALARM_SIM_POINTS_TOOL_ROWS_H

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "alarm/proximity.h"

namespace sim {

// The proximity pass looks at this many rows of the list at most.
inline constexpr size_t WATCHED_POINTS = static_cast<size_t>(MAX_EVALUATED_ROWS);

// A file that cannot be read; the text names the file.
class PointsReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The list rows (UTF-8) the tool's loadPointFile gives for the file, in
// list order. `name` is the file as messages name it. The file is checked
// as every input is (files/input_file.h) and linked into the scratch
// device, not copied, so only the tool's reader reads it whole; its first
// bytes go to *head when asked for. Throws PointsReadError.
std::vector<std::string> toolPointRows(const std::filesystem::path& file, const std::string& name,
                                       std::string* head = nullptr);

struct PointsFileCheck {
  std::vector<std::string> rows;
  std::string problem;  // empty: the file can be used
  std::string warning;  // empty, or more rows than the tool watches
};

// Reads the file with toolPointRows and judges it: a problem when it
// cannot be read, gives no row, or looks like another kind of file (text,
// GPX, an archive, ...); a warning when it holds more than WATCHED_POINTS
// rows. Messages begin with `name`.
PointsFileCheck checkPointsFile(const std::filesystem::path& file, const std::string& name);

}  // namespace sim

#endif
