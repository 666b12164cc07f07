// gpsbabel.h - running the GPS file converter gpsbabel (Debian's package
// `gpsbabel`) on a file the user gave, to read the formats the runner has
// no reader of its own for (NMEA logs, KML, TCX, FIT, ...). The program is
// started directly with a fixed argument vector, never through a shell:
// the formats come from the runner's own constants and the file is one
// argument of its own. Its output is handed over as it comes; what it
// writes on its standard error is carried into the message when it fails.
#ifndef VTALARM_SIM_FILES_GPSBABEL_H
#define VTALARM_SIM_FILES_GPSBABEL_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// The program's name, looked up on PATH, and the Debian package that has it.
inline constexpr const char* GPSBABEL_PROGRAM = "gpsbabel";
inline constexpr const char* GPSBABEL_PACKAGE = "gpsbabel";

// One conversion: gpsbabel [DATA...] -i INPUT -f FILE -o OUTPUT -F -|OUTFILE
struct GpsbabelRun {
  std::vector<std::string> data;  // which data: "-t" tracks, "-r" routes, "-w" waypoints (all when empty)
  std::string inputFormat;        // gpsbabel's name of the file's format: "nmea", "kml", "gtrnctr", "garmin_fit", "unicsv"
  std::filesystem::path file;     // the file read
  // Or, instead of a file, an open descriptor the program reads (given to
  // it as its own descriptor 3): bytes the runner made, such as a
  // compressed file's content. file then only names it in messages.
  std::optional<int> inputFd;
  std::string outputFormat = "gpx";
  // Written to this file instead of handed over (for formats gpsbabel
  // cannot write to a pipe, such as FIT); empty: handed over.
  std::filesystem::path outputFile;
};

// What went wrong, in plain words: "gpsbabel is not installed (...)",
// "gpsbabel could not read it: STDERR".
class GpsbabelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the conversion; piece gets the output in order as it is written.
// Gives what the program said on its standard error (its warnings, on one
// line). Throws GpsbabelError when the program is missing, fails, or is
// ended by a signal; an exception thrown by piece ends the program and
// goes on.
std::string runGpsbabel(const GpsbabelRun& run, const std::function<void(const char* data, size_t n)>& piece);
// The whole output, at most maxBytes of it (more is a GpsbabelError).
std::string gpsbabelOutput(const GpsbabelRun& run, uint64_t maxBytes);

// Whether the program can be started (found on PATH).
bool gpsbabelInstalled();

}  // namespace sim

#endif
