// out_folder.h - the output folder (--out, or the working folder for a
// run's screenshots) and what the runner may do in it. The runner keeps a
// list, OUT_FOLDER_LIST inside the folder, of the files and folders it
// made there; it empties or replaces only what that list names, never a
// file or folder someone else put there, and never follows a link inside
// the folder. Every name is one plain file name of the folder itself.
#ifndef VTALARM_SIM_OUT_FOLDER_H
#define VTALARM_SIM_OUT_FOLDER_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

inline constexpr const char* OUT_FOLDER_LIST = ".vtalarm-sim";

// A refusal, as "PATH: problem" (the path shown escaped).
class OutFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether name is one plain file name: not empty, no "/", not "." or "..",
// no zero byte, and not the list's own name.
bool plainOutName(const std::string& name);

// Makes the folder when it is missing; refuses a folder whose list is
// there but is not the runner's.
void prepareOutFolder(const std::filesystem::path& dir);

// The folder dir/name, made afresh and empty: an earlier one is removed
// when the list names it and it is a real folder (no link); anything else
// of that name is refused, as is a folder holding one of the inputs of the
// run (they would be lost before they are read).
std::filesystem::path freshOutFolder(const std::filesystem::path& dir, const std::string& name,
                                     const std::vector<std::filesystem::path>& inputs);

// Claims the files dir/name for writing: each must be missing, or a plain
// file (no link) the list names. They are added to the list before
// anything is written.
void claimOutFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);

}  // namespace sim

#endif
