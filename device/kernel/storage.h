// storage.h - the device's storage: device paths ("\Storage Card\Log\x.CSV")
// mapped into the device root folder on Linux, and the helpers the runner
// and other modules use to look at and set up files. The platform's file
// calls (FindFirstFileW, CreateFileW, _wfopen, ...) are implemented in
// storage.cpp and storage_streams.cpp on top of these.
//
// Device paths use '\' (or '/'), are always taken from the root (the
// platform has no current folder), match existing names case-insensitively
// (names keep the case they were created with) and never leave the root:
// ".." at the root stays there and "." is ignored.
#ifndef VTALARM_DEVICE_KERNEL_STORAGE_H
#define VTALARM_DEVICE_KERNEL_STORAGE_H

#include <filesystem>
#include <optional>
#include <string>

#include "core/device.h"

namespace dev {

// Where a device path lies on Linux: existing components in their stored
// case, the rest as written. Null while the path lies in a removed folder.
std::optional<std::filesystem::path> hostPath(const std::u16string& devicePath);

// The device path in its canonical form: a leading '\', components joined
// by '\', existing ones in their stored case. "\" is the root.
std::u16string canonicalDevicePath(const std::u16string& devicePath);

// True when devicePath names an existing file (not a folder).
bool deviceFileExists(const std::u16string& devicePath);
// True when devicePath names an existing folder (the root is one).
bool deviceFolderExists(const std::u16string& devicePath);

// Writes a whole file, creating its folders; throws std::runtime_error when
// the host refuses or the path lies in a removed folder.
void writeDeviceFile(const std::u16string& devicePath, const std::string& bytes);
// Puts the host file hostFile (a plain file, given by an absolute path) at
// devicePath without copying it, creating its folders: the device root
// holds a link to it, and the device reads through the link as it reads its
// own files (names, case, attributes, the folder's list are those of a
// copy). The first open that may write the file, or replace or truncate
// it, turns the link into a copy first, so the original is never written.
// Throws like writeDeviceFile.
void linkDeviceFile(const std::u16string& devicePath, const std::filesystem::path& hostFile);
// The bytes of a file, or null when there is none.
std::optional<std::string> readDeviceFile(const std::u16string& devicePath);
// Creates a folder and its parents; throws like writeDeviceFile.
void makeDeviceFolder(const std::u16string& devicePath);

// A folder whose medium is taken out (a storage card): while removed, the
// folder and everything under it behave as not existing and nothing can be
// created there; its files come back when it is put back. Streams and
// handles already open keep working on their files.
void setFolderRemoved(const std::u16string& devicePath, bool removed);

// Streams of _wfopen not closed yet (by any device: a stream belongs to the
// C library, not to one device).
size_t openStreams();

}  // namespace dev

#endif
