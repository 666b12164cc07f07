// input_file.h - reading a file the user gave (a scenario, a file a
// scenario copies onto the device, a points file, a track) whole, with the
// checks every such read needs: the opened file itself must be a plain
// file (a folder, a device or a pipe is refused, and the open never
// blocks), a read that would wait is refused rather than waited for, and
// no more than the kind's limit is read.
#ifndef VTALARM_SIM_INPUT_FILE_H
#define VTALARM_SIM_INPUT_FILE_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace sim {

// A scenario file is at most this big.
inline constexpr uint64_t MAX_SCENARIO_BYTES = uint64_t{8} << 20;
// A file copied onto the device (a scenario's `from`, a replay's or the
// `points` command's custom information file) is at most this big, as
// big as a listed file of `size` may be.
inline constexpr uint64_t MAX_COPIED_FILE_BYTES = uint64_t{1} << 30;

// What went wrong, as "FILE: problem" with the path shown escaped.
class InputFileError : public std::runtime_error {
 public:
  InputFileError(const std::string& shownFile, const std::string& problem)
      : std::runtime_error(shownFile + ": " + problem), problem(problem) {}
  std::string problem;  // without the file
};

// The file's bytes; throws InputFileError: "FILE: not a file", "FILE:
// cannot be read: REASON", "FILE: larger than the N bytes a WHAT may have".
std::string readInputFile(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what);
// The same bytes handed over in pieces as they are read, without holding
// the whole file: sized (when given) learns the file's size once it has
// passed the checks, piece gets each piece in order. Throws the same.
void readInputFilePieces(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what,
                         const std::function<void(uint64_t size)>& sized,
                         const std::function<void(const char* data, size_t n)>& piece);

// A file the user gave, checked as readInputFile checks it but not read,
// for handing to the device as it stands.
struct CheckedInputFile {
  std::filesystem::path resolved;  // the file that was checked, links followed (absolute)
  uint64_t size = 0;
  std::string head;                // its first bytes, as many as were asked for
};
// Throws InputFileError as readInputFile does, but for a file that grows
// past maxBytes after it was checked.
CheckedInputFile checkInputFile(const std::filesystem::path& file, uint64_t maxBytes, const std::string& what,
                                size_t headBytes = 0);

// Whether the file lies in folder or below once links are resolved (both
// must exist).
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace sim

#endif
