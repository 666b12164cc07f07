// out_folder.h - the output folder (--out, or the working folder for a
// run's screenshots) and what the runner may do in it. The runner keeps a
// list, OUT_FOLDER_LIST inside the folder, of the files and folders it
// made there; it empties or replaces only what that list names, never a
// file or folder someone else put there, and never follows a link inside
// the folder. Every name is one plain file name of the folder itself.
//
// A run claims its folder before it reads or writes anything there
// (OutFolderClaim): the folder is locked for as long as the run lasts, so
// that a second runner given the same folder is refused instead of writing
// its files among the first one's, and every file and folder the run will
// write is checked and listed before anything runs.
#ifndef VTALARM_SIM_OUT_FOLDER_H
#define VTALARM_SIM_OUT_FOLDER_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

inline constexpr const char* OUT_FOLDER_LIST = ".vtalarm-sim";
// The runner's folder for what an earlier run left (OutFolderTrash).
inline constexpr const char* OUT_FOLDER_TRASH = ".vtalarm-sim.removing";

// A refusal, as "PATH: problem" (the path shown escaped).
class OutFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether name is one plain file name: not empty, no "/", not "." or "..",
// no zero byte, and not one of the runner's own names (the list, its new
// copy, the trash).
bool plainOutName(const std::string& name);

// An earlier run's folders and files taken out of the way at once and
// removed afterwards, while the run goes on: take() moves one the list
// names into OUT_FOLDER_TRASH (one rename), which is named in the list before
// anything goes into it and taken off the list once it is removed. A
// trash an earlier run left (it was ended before it could remove it) is
// used again when the list names it and it is a real folder; anything
// else of that name is left alone, and take() declines. Made for a folder
// this process has claimed (OutFolderClaim), and ended before the claim:
// its end waits for the removal, or removes at once what remove() was
// never asked for, so nothing is left behind.
class OutFolderTrash {
 public:
  explicit OutFolderTrash(std::filesystem::path dir);
  ~OutFolderTrash();
  OutFolderTrash(const OutFolderTrash&) = delete;
  OutFolderTrash& operator=(const OutFolderTrash&) = delete;
  // Moves dir/name, a real folder or a plain file (no link) the caller
  // knows the list names, into the trash; false when it cannot (it is
  // then where it was). Not after remove().
  bool take(const std::string& name);
  // Removes the trash and what it holds: on a thread of its own when
  // onThread, else at once.
  void remove(bool onThread);
  // Waits for the removal; "" when the trash is gone (or was never made),
  // else "PATH: cannot be removed: REASON".
  std::string finish();

 private:
  struct Removal;
  std::filesystem::path dir_;
  bool made_ = false;                 // the trash is there and listed
  std::unique_ptr<Removal> removal_;  // the removal, once asked for
};

// Makes the folder when it is missing; refuses a folder whose list is
// there but is not the runner's.
void prepareOutFolder(const std::filesystem::path& dir);

// The folder dir/name, made afresh and empty: an earlier one is removed
// when the list names it and it is a real folder (no link); anything else
// of that name is refused, as is a folder holding one of the inputs of the
// run (they would be lost before they are read).
// With a trash, the earlier folder is moved into it instead of being
// emptied in place (which is what is done when it declines).
std::filesystem::path freshOutFolder(const std::filesystem::path& dir, const std::string& name,
                                     const std::vector<std::filesystem::path>& inputs, OutFolderTrash* trash = nullptr);

// Claims the files dir/name for writing: each must be missing, or a plain
// file (no link) the list names. They are added to the list before
// anything is written.
void claimOutFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);

// Checks, without writing, that the files dir/name could be claimed, when
// the folder dir is there; throws the refusal claimOutFiles would.
void checkOutFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);

// The output folder claimed for a run. Makes the folder when it is
// missing; locks it (an exclusive lock on the folder, so no other runner
// process holds it at the same time: "another vtalarm-sim is writing into
// this folder"); claims the files (claimOutFiles) and checks the folders,
// each missing or a real folder the list names, which are listed too.
// Throws OutFolderError, with nothing written. A claim of a folder this
// process holds already is part of that claim. The lock ends with the
// claim.
class OutFolderClaim {
 public:
  OutFolderClaim(const std::filesystem::path& dir, const std::vector<std::string>& files,
                 const std::vector<std::string>& folders = {});
  ~OutFolderClaim();
  OutFolderClaim(const OutFolderClaim&) = delete;
  OutFolderClaim& operator=(const OutFolderClaim&) = delete;

 private:
  void release();
  uint64_t dev_ = 0, ino_ = 0;
};

}  // namespace sim

#endif
