// storage.cpp - device paths on the device root folder, removed folders,
// the runner's file helpers and the platform's file calls: file search,
// attributes, CreateFileW and its handles, DeleteFileW, CreateDirectoryW.
// The C streams (_wfopen and the wide stream calls) are in
// storage_streams.cpp.
//
// Choices where the platform leaves room:
//   - A search lists a folder in name order (case-insensitive), so runs
//     are reproducible whatever order the Linux folder gives.
//   - File times are reported as zero: the device's clock is simulated and
//     the host's file times would make runs differ.
//   - Files carry FILE_ATTRIBUTE_ARCHIVE, plus FILE_ATTRIBUTE_READONLY when
//     the host file is not writable; folders FILE_ATTRIBUTE_DIRECTORY. A
//     file linked in by linkDeviceFile is the device's to write, as its
//     copy would be, whatever the original's permissions.
//   - A linked file stands in the device root as a link to the original
//     until a program opens it to write (CreateFileW with GENERIC_WRITE or
//     truncation, _wfopen in any mode but "r"): that open first puts a copy
//     in the link's place, so the original is never written. A stream
//     already reading the file then goes on reading the original.
//   - Share modes are not enforced: every open is granted.
//   - An injected fault fails the call as a missing file would
//     (ERROR_FILE_NOT_FOUND); a CreateFileW that would create a file fails
//     with ERROR_ACCESS_DENIED instead, as a write-protected medium does.
#include "kernel/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <set>
#include <unordered_map>

#include "wtext.h"
#include "kernel/storage_paths.h"

#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80L
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123L
#endif

namespace fs = std::filesystem;

namespace dev {
namespace storage {
namespace {

// A folder resolve found: its parts as stored and where it lies.
struct KnownFolder {
  std::vector<std::u16string> parts;
  fs::path host;
};

// Counts over every device of the process, so no two storage states ever
// share a generation.
uint64_t nextGeneration() {
  static uint64_t last = 0;
  return ++last;
}

struct StorageState {
  std::vector<std::u16string> removed;  // folded canonical paths of removed folders
  // Folders found, by their path as asked ('\\' between the parts), so a
  // file opened again and again (the track log) costs no look-ups up its
  // folders. The device's folders change only through the device (its calls
  // and the runner's helpers below), and those forget the lot.
  std::unordered_map<std::u16string, KnownFolder> folders;
  uint64_t generation = nextGeneration();
  // The host paths of the links linkDeviceFile made that are still links.
  std::set<fs::path> linked;
  // The entries of folders listed to find a name not written as it is
  // stored (by host folder, then by folded name), so that a name looked for
  // again and again (a settings file that is not there) lists its folder
  // once. Dropped with the folders, and a folder's when an entry is made
  // in it.
  std::unordered_map<std::string, std::unordered_map<std::u16string, std::u16string>> listings;
};

StorageState& state() { return device().state<StorageState>(); }

std::u16string joinParts(const std::vector<std::u16string>& parts, size_t count) {
  if (count == 0) return u"\\";
  std::u16string out;
  for (size_t i = 0; i < count; ++i) out += u"\\" + parts[i];
  return out;
}

// The name of the entry of folder `dir` that is `name` case-insensitively.
// When the name stands as asked, `folder` says whether it is a folder (else
// it is left unknown, -1).
std::optional<std::u16string> findEntry(const fs::path& dir, const std::u16string& name, int* folder) {
  std::error_code ec;
  *folder = -1;
  fs::file_status exact = fs::status(dir / utf8(name), ec);
  if (fs::exists(exact)) {
    *folder = fs::is_directory(exact) ? 1 : 0;
    return name;
  }
  auto& listings = state().listings;
  auto listed = listings.find(dir.native());
  if (listed == listings.end()) {
    std::unordered_map<std::u16string, std::u16string> entries;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::u16string n = utf16(entry.path().filename().string());
      entries.emplace(wtext::foldCase(n), n);  // of names equal but for case, the first listed
    }
    listed = listings.emplace(dir.native(), std::move(entries)).first;
  }
  auto found = listed->second.find(wtext::foldCase(name));
  if (found == listed->second.end()) return std::nullopt;
  return found->second;
}

bool isRemoved(const std::u16string& foldedPath) {
  for (const auto& r : state().removed) {
    if (foldedPath.size() >= r.size() && foldedPath.compare(0, r.size(), r) == 0 &&
        (foldedPath.size() == r.size() || foldedPath[r.size()] == u'\\'))
      return true;
  }
  return false;
}

}  // namespace

bool Resolved::isFolder() const {
  std::error_code ec;
  if (!exists()) return false;
  if (kind >= 0) return kind == 1;
  return fs::is_directory(host, ec);
}

void storageChanged() {
  state().folders.clear();
  state().listings.clear();
  state().generation = nextGeneration();
}

uint64_t storageGeneration() { return state().generation; }

std::u16string Resolved::devicePath() const { return joinParts(parts, parts.size()); }

Resolved resolve(const std::u16string& devicePath) {
  Resolved r;
  std::u16string part;
  auto flush = [&] {
    if (part == u"..") {
      if (!r.parts.empty()) r.parts.pop_back();
    } else if (!part.empty() && part != u".") {
      r.parts.push_back(part);
    }
    part.clear();
  };
  for (WCHAR c : devicePath) {
    if (c == u'\\' || c == u'/')
      flush();
    else
      part += c;
  }
  flush();

  // The folder holding the last part, when found before.
  size_t count = r.parts.size();
  std::u16string parentKey;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (i) parentKey += u'\\';
    parentKey += r.parts[i];
  }
  auto& folders = state().folders;
  std::error_code ec;
  r.host = device().config.root;
  size_t first = 0;
  int hostKind = -1;  // whether r.host is a folder (1) or not (0), when known
  bool known = false;
  if (count > 0) {
    auto it = folders.find(parentKey);
    if (it != folders.end()) {
      std::copy(it->second.parts.begin(), it->second.parts.end(), r.parts.begin());
      r.host = it->second.host;
      r.existing = count - 1;
      first = count - 1;
      hostKind = 1;
      known = true;
    }
  }
  bool following = true;
  for (size_t i = first; i < count; ++i) {
    bool inFolder = following && (hostKind >= 0 ? hostKind == 1 : fs::is_directory(r.host, ec));
    hostKind = -1;
    if (i + 1 == count) {
      r.parentIsFolder = inFolder;
      if (inFolder && !known) folders[parentKey] = KnownFolder{{r.parts.begin(), r.parts.end() - 1}, r.host};
    }
    if (inFolder) {
      if (auto name = findEntry(r.host, r.parts[i], &hostKind)) {
        r.parts[i] = *name;
        ++r.existing;
      } else {
        following = false;
      }
    } else {
      following = false;
    }
    r.host /= utf8(r.parts[i]);
  }
  if (count > 0 && r.existing == count) r.kind = hostKind;
  r.removed = isRemoved(wtext::foldCase(r.devicePath()));
  r.parentRemoved = r.removed && !r.parts.empty() && isRemoved(wtext::foldCase(joinParts(r.parts, r.parts.size() - 1)));
  return r;
}

bool childRemoved(const Resolved& folder, const std::u16string& name) {
  std::u16string path = folder.devicePath();
  if (path != u"\\") path += u"\\";
  return isRemoved(wtext::foldCase(path + name));
}

bool isLinked(const fs::path& host) {
  auto& linked = state().linked;
  if (linked.empty() || !linked.count(host)) return false;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(host, ec))) return true;
  linked.erase(host);  // replaced on the host meanwhile
  return false;
}

void forgetLink(const fs::path& host) { state().linked.erase(host); }

void entryMade(const fs::path& host) { state().listings.erase(host.parent_path().native()); }

bool ownCopy(const fs::path& host) {
  std::error_code ec;
  if (!isLinked(host)) return true;
  // The copy is made beside the link under a name no program can give
  // (a tab), then put in its place: the link, never its target, goes.
  fs::path copy = host;
  copy += "\t.copy";
  fs::remove(copy, ec);
  if (!fs::copy_file(host, copy, ec) || ec) {
    fs::remove(copy, ec);
    return false;
  }
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  ec);
  fs::rename(copy, host, ec);
  if (ec) {
    fs::remove(copy, ec);
    return false;
  }
  forgetLink(host);
  storageChanged();
  return true;
}

bool invalidName(const std::u16string& name) {
  for (WCHAR c : name)
    if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos) return true;
  return false;
}

}  // namespace storage

using storage::Resolved;
using storage::resolve;

// ---- helpers for the runner and other modules ----

std::optional<fs::path> hostPath(const std::u16string& devicePath) {
  Resolved r = resolve(devicePath);
  if (r.removed) return std::nullopt;
  return r.host;
}

std::u16string canonicalDevicePath(const std::u16string& devicePath) { return resolve(devicePath).devicePath(); }

bool deviceFileExists(const std::u16string& devicePath) {
  Resolved r = resolve(devicePath);
  return r.exists() && !r.isFolder();
}

bool deviceFolderExists(const std::u16string& devicePath) { return resolve(devicePath).isFolder(); }

void makeDeviceFolder(const std::u16string& devicePath) {
  Resolved r = resolve(devicePath);
  if (r.removed) throw std::runtime_error("folder is removed: " + utf8(devicePath));
  std::error_code ec;
  storage::storageChanged();
  fs::create_directories(r.host, ec);
  if (ec || !fs::is_directory(r.host)) throw std::runtime_error("cannot create folder " + utf8(devicePath));
}

void writeDeviceFile(const std::u16string& devicePath, const std::string& bytes) {
  Resolved r = resolve(devicePath);
  if (r.parts.empty() || r.removed) throw std::runtime_error("cannot write file " + utf8(devicePath));
  std::error_code ec;
  storage::storageChanged();
  fs::create_directories(r.host.parent_path(), ec);
  // A linked file is replaced, not written through.
  if (storage::isLinked(r.host)) {
    fs::remove(r.host, ec);
    storage::forgetLink(r.host);
  }
  std::ofstream out(r.host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The last bytes reach the file at close: a failure there is a failure too.
  out.close();
  if (!out) throw std::runtime_error("cannot write file " + utf8(devicePath));
}

void linkDeviceFile(const std::u16string& devicePath, const fs::path& hostFile) {
  Resolved r = resolve(devicePath);
  if (r.parts.empty() || r.removed || r.isFolder() || !hostFile.is_absolute())
    throw std::runtime_error("cannot link file " + utf8(devicePath));
  std::error_code ec;
  storage::storageChanged();
  fs::create_directories(r.host.parent_path(), ec);
  fs::remove(r.host, ec);
  storage::forgetLink(r.host);
  fs::create_symlink(hostFile, r.host, ec);
  if (ec) throw std::runtime_error("cannot link file " + utf8(devicePath) + ": " + ec.message());
  storage::state().linked.insert(r.host);
}

std::optional<std::string> readDeviceFile(const std::u16string& devicePath) {
  Resolved r = resolve(devicePath);
  if (!r.exists() || r.isFolder()) return std::nullopt;
  std::ifstream in(r.host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void setFolderRemoved(const std::u16string& devicePath, bool removed) {
  auto& list = storage::state().removed;
  // The folded path as written: a removed folder has no stored case to find.
  std::u16string key = wtext::foldCase(resolve(devicePath).devicePath());
  storage::storageChanged();
  list.erase(std::remove(list.begin(), list.end(), key), list.end());
  if (removed && key != u"\\") list.push_back(key);
}

}  // namespace dev

// ---- the platform's file calls ----

using namespace dev;
using dev::storage::Resolved;
using dev::storage::resolve;

namespace {

// The data of a file handle: the open host file and the access granted.
struct FileData {
  int fd = -1;
  bool read = false;
  bool write = false;
  ~FileData() {
    if (fd >= 0) ::close(fd);
  }
};

DWORD attributesOf(const fs::path& p) {
  std::error_code ec;
  fs::file_status s = fs::status(p, ec);
  if (ec) return INVALID_FILE_ATTRIBUTES;
  if (fs::is_directory(s)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD a = FILE_ATTRIBUTE_ARCHIVE;
  // A linked file is the device's to write, as its copy would be.
  if (storage::isLinked(p)) return a;
  if ((s.permissions() & fs::perms::owner_write) == fs::perms::none) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// ERROR_FILE_NOT_FOUND when only the last component is missing (a removed
// folder is missing itself), else ERROR_PATH_NOT_FOUND.
DWORD missingError(const Resolved& r) {
  return !r.parentRemoved && r.parentIsFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Case-insensitive match of the platform's wildcards: '*' any run, '?' one
// unit. A pattern ending in ".*" also matches a name without a dot, so
// "*.*" matches every name, as on the platform.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || wtext::foldCase(pattern[p]) == wtext::foldCase(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  if (p == pattern.size()) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
      name.find(u'.') == std::u16string_view::npos)
    return wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

bool fillFindData(const fs::path& folder, const std::u16string& name, LPWIN32_FIND_DATAW data) {
  fs::path p = folder / utf8(name);
  DWORD attributes = attributesOf(p);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = attributes;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::error_code ec;
    uint64_t size = fs::file_size(p, ec);
    if (ec) size = 0;
    data->nFileSizeLow = static_cast<DWORD>(size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  }
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  name.copy(data->cFileName, n);
  data->cFileName[n] = 0;
  return true;
}

// Hands out the next listed entry that still exists.
bool nextFound(KernelObject& o, LPWIN32_FIND_DATAW data) {
  while (!o.found.empty()) {
    std::u16string name = o.found.front();
    o.found.erase(o.found.begin());
    if (fillFindData(o.hostPath, name, data)) return true;
  }
  return false;
}

KernelObject* objectOf(HANDLE h, KernelObject::Kind kind) {
  KernelObject* o = device().object(h);
  return o && o->kind == kind ? o : nullptr;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  Device& d = device();
  if (d.shouldFail("FindFirstFileW")) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string path(fileName);
  size_t slash = path.find_last_of(u"\\/");
  std::u16string pattern = slash == std::u16string::npos ? path : path.substr(slash + 1);
  std::u16string folderPath = slash == std::u16string::npos ? u"" : path.substr(0, slash);
  if (pattern == u"." || pattern == u"..") {
    // The folder itself, found by its own name in its parent.
    Resolved self = resolve(path);
    if (self.parts.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    pattern = self.parts.back();
    folderPath = self.devicePath() + u"\\..";
  }
  Resolved folder = resolve(folderPath);
  if (!folder.isFolder()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::u16string> names;
  std::error_code ec;
  if (!pattern.empty()) {
    for (const auto& entry : fs::directory_iterator(folder.host, ec)) {
      std::u16string name = utf16(entry.path().filename().string());
      if (!wildcardMatch(pattern, name)) continue;
      if (storage::childRemoved(folder, name)) continue;
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    std::u16string fa = wtext::foldCase(a), fb = wtext::foldCase(b);
    return fa != fb ? fa < fb : a < b;
  });
  KernelObject o{KernelObject::Kind::Find};
  o.name = folder.devicePath();
  o.hostPath = folder.host;
  o.found = std::move(names);
  if (!nextFound(o, findData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return d.addObject(std::move(o));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  KernelObject* o = objectOf(find, KernelObject::Kind::Find);
  if (!o || !findData) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!nextFound(*o, findData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!objectOf(find, KernelObject::Kind::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  device().objects.erase(handleValue(find));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (device().shouldFail("GetFileAttributesW")) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  Resolved r = resolve(fileName);
  if (!r.exists()) {
    SetLastError(missingError(r));
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesOf(r.host);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*attributes*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/) {
  auto failWith = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  bool opensOnly = creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING;
  if (device().shouldFail("CreateFileW")) return failWith(opensOnly ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  if (!fileName || creation < CREATE_NEW || creation > TRUNCATE_EXISTING ||
      (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
    return failWith(ERROR_INVALID_PARAMETER);
  Resolved r = resolve(fileName);
  if (r.parts.empty() || r.isFolder()) return failWith(ERROR_ACCESS_DENIED);
  bool existed = r.exists();
  if (!existed) {
    if (opensOnly) return failWith(missingError(r));
    if (!r.canCreate()) return failWith(ERROR_PATH_NOT_FOUND);
    if (storage::invalidName(r.parts.back())) return failWith(ERROR_INVALID_NAME);
  } else if (creation == CREATE_NEW) {
    return failWith(ERROR_FILE_EXISTS);
  }
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  bool truncates = existed && (creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING);
  if (existed && (write || truncates) && !storage::ownCopy(r.host)) return failWith(ERROR_ACCESS_DENIED);
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (!existed) flags |= O_CREAT;
  if (truncates) {
    // Truncation needs the file writable even when the handle only reads.
    flags = (flags & ~O_ACCMODE) | (read ? O_RDWR : O_WRONLY) | O_TRUNC;
  }
  auto data = std::make_shared<FileData>();
  data->fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0644);
  if (data->fd < 0) return failWith(ERROR_ACCESS_DENIED);
  if (!existed) storage::entryMade(r.host);
  data->read = read;
  data->write = write;
  KernelObject o{KernelObject::Kind::File};
  o.name = r.devicePath();
  o.hostPath = r.host;
  o.data = data;
  HANDLE h = device().addObject(std::move(o));
  SetLastError(existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                : ERROR_SUCCESS);
  return h;
}

namespace {
FileData* fileOf(HANDLE h) {
  KernelObject* o = objectOf(h, KernelObject::Kind::File);
  return o ? static_cast<FileData*>(o->data.get()) : nullptr;
}
}  // namespace

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  FileData* f = fileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID /*overlapped*/) {
  if (read) *read = 0;
  FileData* f = fileOf(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!f->read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toRead && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID /*overlapped*/) {
  if (written) *written = 0;
  FileData* f = fileOf(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!f->write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toWrite && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Resolved r = resolve(fileName);
  if (!r.exists()) {
    SetLastError(missingError(r));
    return FALSE;
  }
  std::error_code ec;
  storage::storageChanged();
  storage::forgetLink(r.host);
  if (r.isFolder() || !fs::remove(r.host, ec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*attributes*/) {
  if (!pathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Resolved r = resolve(pathName);
  if (r.exists()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!r.canCreate()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (storage::invalidName(r.parts.back())) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::error_code ec;
  storage::storageChanged();
  if (!fs::create_directory(r.host, ec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
