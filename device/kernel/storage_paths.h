// storage_paths.h - how storage.cpp and storage_streams.cpp resolve a device
// path against the device root folder. Private to the storage module.
#ifndef VTALARM_DEVICE_KERNEL_STORAGE_PATHS_H
#define VTALARM_DEVICE_KERNEL_STORAGE_PATHS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dev::storage {

// A device path resolved against the root folder.
struct Resolved {
  std::vector<std::u16string> parts;  // components; existing ones in their stored case
  std::filesystem::path host;         // root folder / parts
  size_t existing = 0;                // leading parts found on the host
  bool parentIsFolder = false;        // every part but the last exists and is a folder
  bool removed = false;               // the path lies in a removed folder
  bool parentRemoved = false;         // so does its parent folder
  int kind = -1;                      // an existing path: 1 a folder, 0 not, -1 not looked at

  bool exists() const { return !removed && existing == parts.size(); }
  bool isFolder() const;              // exists and is a folder (the root is one)
  bool canCreate() const { return !removed && parentIsFolder && !parts.empty(); }
  std::u16string devicePath() const;  // canonical form
};

Resolved resolve(const std::u16string& devicePath);
// Called by whatever makes or removes an entry on the device's storage (or
// removes a folder or puts it back): drops the folders resolve keeps and
// moves the generation on.
void storageChanged();
// Moves on at every storageChanged, and is never the same for two devices:
// what was found on the storage at one value still holds while it stays.
uint64_t storageGeneration();

// True when the entry `name` of folder lies in a removed folder.
bool childRemoved(const Resolved& folder, const std::u16string& name);

// Before a write of the existing file at host: a file linked in by
// linkDeviceFile becomes the device's own copy of what it links to (the
// entry keeps its name). False when the copy cannot be made.
bool ownCopy(const std::filesystem::path& host);
// Whether host is a link linkDeviceFile made (and still a link); forgets one
// whose entry goes.
bool isLinked(const std::filesystem::path& host);
void forgetLink(const std::filesystem::path& host);
// Called by whatever makes a file without moving the storage on (an open
// that creates it): the folder's entries are listed afresh next time.
void entryMade(const std::filesystem::path& host);

// True when name holds a character no file name may hold.
bool invalidName(const std::u16string& name);

}  // namespace dev::storage

#endif
