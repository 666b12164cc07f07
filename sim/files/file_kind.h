// file_kind.h - what kind of file some bytes look like, in a user's words,
// for messages about a file given in the wrong place ("looks like a GPX
// file", "a compressed file").
#ifndef VTALARM_SIM_FILES_FILE_KIND_H
#define VTALARM_SIM_FILES_FILE_KIND_H

#include <optional>
#include <string>

namespace sim {

struct FileKind {
  std::string text;   // "an empty file", "a gzip-compressed file", "a GPX file", "a CSV file",
                      // "a FIT file", "an NMEA 0183 log", "UTF-16 text", ...
  bool plainText;     // text of some kind (GPX, CSV, JSON, ...), not a binary format
};

// Empty when the bytes look like none of the kinds known here (binary
// data of no known format).
std::optional<FileKind> recognisedFileKind(const std::string& bytes);

}  // namespace sim

#endif
