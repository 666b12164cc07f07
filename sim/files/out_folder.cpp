// out_folder.cpp - the output folder's list of what the runner made.
#include "files/out_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "files/input_file.h"
#include "files/shown_text.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// The list's first line; a file of the list's name without it is not ours.
constexpr const char* LIST_HEAD =
    "# vtalarm-sim made the files and folders named below and may replace them; it touches nothing else here.";
// This is 1048576 bytes, the limit handed to readInputFile for the list.
constexpr uint64_t MAX_LIST_BYTES = uint64_t{1} << 20;

OutFolderError refusal(const fs::path& p, const std::string& problem) {
  return OutFolderError(shownPath(p) + ": " + problem);
}

std::string reason(const std::error_code& ec) { return ec.message(); }

// The list's changes in this process, one at a time (a trash is taken off
// it from the thread that removed it); other processes are kept out by
// the folder's lock.
std::recursive_mutex g_listLock;

// How many names a trash tries for a folder whose name it holds already
// (an earlier run's trash not yet removed).
constexpr int MAX_TRASH_NAMES = 100;

// The names the list holds; empty when there is no list yet.
std::set<std::string> readList(const fs::path& dir) {
  fs::path list = dir / OUT_FOLDER_LIST;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link under the list's name counts as not regular
  // and is refused. The type decides, not ec: a failed look gives neither not_found nor regular
  // and is refused as well.
  fs::file_status st = fs::symlink_status(list, ec);
  if (st.type() == fs::file_type::not_found) return {};
  if (st.type() != fs::file_type::regular)
    throw refusal(list, "is not the runner's list of what it made here; choose another output folder");
  std::string text;
  try {
    text = readInputFile(list, MAX_LIST_BYTES, "list of the output folder");
  } catch (const InputFileError& e) {
    // The error is turned into OutFolderError so that callers meet one type for refusals of the
    // folder.
    throw OutFolderError(e.what());
  }
  std::istringstream lines(text);
  std::string line;
  // An existing but empty file fails the getline and is refused, unlike a missing list, which
  // simply means no names yet.
  if (!std::getline(lines, line) || line != LIST_HEAD)
    throw refusal(list, "is not the runner's list of what it made here; choose another output folder");
  std::set<std::string> names;
  while (std::getline(lines, line))
    if (!line.empty()) names.insert(line);
  return names;
}

// Writes the list beside itself and renames it into place.
void writeList(const fs::path& dir, const std::set<std::string>& names) {
  fs::path list = dir / OUT_FOLDER_LIST;
  fs::path fresh = dir / (std::string(OUT_FOLDER_LIST) + ".new");
  std::string text = std::string(LIST_HEAD) + "\n";
  for (const std::string& n : names) text += n + "\n";
  // O_NOFOLLOW makes the open fail when the temporary name is a link, instead of truncating the
  // file it points to. O_TRUNC clears what an interrupted run may have left.
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw refusal(fresh, std::string("cannot be written: ") + std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close and unlink, which may overwrite it.
      int e = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(fresh.c_str());
      throw refusal(fresh, std::string("cannot be written: ") + std::strerror(e));
    }
    done += static_cast<size_t>(n);
  }
  // The rename is tried only after a successful close, so the old list stays in place until the
  // new one is wholly written.
  if (::close(fd) != 0 || ::rename(fresh.c_str(), list.c_str()) != 0) {
    int e = errno;
    ::unlink(fresh.c_str());
    throw refusal(list, std::string("cannot be written: ") + std::strerror(e));
  }
}

// Names or takes off name in the folder's list.
void listName(const fs::path& dir, const std::string& name, bool listed) {
  std::lock_guard<std::recursive_mutex> listLock(g_listLock);
  std::set<std::string> names = readList(dir);
  if ((names.count(name) != 0) == listed) return;
  if (listed) names.insert(name);
  else names.erase(name);
  writeList(dir, names);
}

}  // namespace

bool plainOutName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name != OUT_FOLDER_LIST &&
         name != std::string(OUT_FOLDER_LIST) + ".new" && name != OUT_FOLDER_TRASH;
}

void prepareOutFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw refusal(dir, "cannot make the folder" + (ec ? ": " + reason(ec) : std::string(": it is not a folder")));
  // Called only for its refusals; the names are dropped and each later call reads the list again.
  readList(dir);
}

fs::path freshOutFolder(const fs::path& dir, const std::string& name, const std::vector<fs::path>& inputs,
                        OutFolderTrash* trash) {
  std::lock_guard<std::recursive_mutex> listLock(g_listLock);
  std::set<std::string> names = readList(dir);
  fs::path sub = dir / name;
  std::error_code ec;
  fs::file_status st = fs::symlink_status(sub, ec);
  if (st.type() != fs::file_type::not_found) {
    if (!names.count(name) || st.type() != fs::file_type::directory)
      throw refusal(sub, "was not made by vtalarm-sim, so it is left as it is; choose another output folder");
    for (const fs::path& input : inputs)
      if (liesInside(input, sub))
        throw refusal(input, "lies in " + shownPath(sub) + ", which the run empties first; move it elsewhere");
    // Moved into the trash whole (one rename, removed later), or else
    // emptied in place: the folder itself stays, one folder fewer to free
    // and make again.
    if (!trash || !trash->take(name)) {
      std::vector<fs::path> entries;
      for (fs::directory_iterator it(sub, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
      for (const fs::path& entry : entries) {
        if (ec) break;
        fs::remove_all(entry, ec);
      }
      if (ec) throw refusal(sub, "cannot be emptied: " + reason(ec));
    }
  }
  if (!names.count(name)) listName(dir, name, true);
  fs::create_directory(sub, ec);
  if (ec) throw refusal(sub, "cannot make the folder: " + reason(ec));
  return sub;
}

namespace {

// The names of wanted the list does not hold yet; throws for one that is
// someone else's file.
bool checkFiles(const fs::path& dir, const std::set<std::string>& names, const std::vector<std::string>& wanted) {
  bool adding = false;
  for (const std::string& name : wanted) {
    fs::path file = dir / name;
    std::error_code ec;
    fs::file_status st = fs::symlink_status(file, ec);
    if (st.type() != fs::file_type::not_found &&
        (!names.count(name) || st.type() != fs::file_type::regular))
      throw refusal(file, "exists and was not written by vtalarm-sim, so it is not replaced; "
                          "choose another name or output folder");
    adding = adding || !names.count(name);
  }
  return adding;
}

}  // namespace

void claimOutFiles(const fs::path& dir, const std::vector<std::string>& wanted) {
  std::lock_guard<std::recursive_mutex> listLock(g_listLock);
  std::set<std::string> names = readList(dir);
  if (!checkFiles(dir, names, wanted)) return;
  names.insert(wanted.begin(), wanted.end());
  writeList(dir, names);
}

void checkOutFiles(const fs::path& dir, const std::vector<std::string>& wanted) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) return;
    throw refusal(dir, "is not a folder the runner made");
  }
  checkFiles(dir, readList(dir), wanted);
}

namespace {

// The folders this process holds claims on, by identity: how many claims
// each, and the descriptor that holds its lock.
struct Held {
  int claims = 0;
  int fd = -1;
};
std::mutex g_heldLock;
std::map<std::pair<uint64_t, uint64_t>, Held> g_held;

}  // namespace

OutFolderClaim::OutFolderClaim(const fs::path& dir, const std::vector<std::string>& files,
                               const std::vector<std::string>& folders) {
  prepareOutFolder(dir);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    int e = errno;
    if (fd >= 0) ::close(fd);
    throw refusal(dir, std::string("cannot be opened: ") + std::strerror(e));
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  {
    std::lock_guard<std::mutex> lock(g_heldLock);
    Held& held = g_held[{dev_, ino_}];
    if (held.claims > 0) {
      ::close(fd);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno;
      ::close(fd);
      g_held.erase({dev_, ino_});
      if (e == EWOULDBLOCK)
        throw refusal(dir, "another vtalarm-sim is writing into this folder now; wait for it to end or choose "
                           "another output folder");
      throw refusal(dir, std::string("cannot be locked: ") + std::strerror(e));
    } else {
      held.fd = fd;
    }
    ++held.claims;
  }
  try {
    std::lock_guard<std::recursive_mutex> listLock(g_listLock);
    std::set<std::string> names = readList(dir);
    bool adding = checkFiles(dir, names, files);
    for (const std::string& name : folders) {
      std::error_code ec;
      fs::file_status sub = fs::symlink_status(dir / name, ec);
      if (sub.type() != fs::file_type::not_found && (!names.count(name) || sub.type() != fs::file_type::directory))
        throw refusal(dir / name, "was not made by vtalarm-sim, so it is left as it is; choose another output folder");
      adding = adding || !names.count(name);
    }
    if (adding) {
      names.insert(files.begin(), files.end());
      names.insert(folders.begin(), folders.end());
      writeList(dir, names);
    }
  } catch (...) {
    release();
    throw;
  }
}

OutFolderClaim::~OutFolderClaim() { release(); }

void OutFolderClaim::release() {
  std::lock_guard<std::mutex> lock(g_heldLock);
  auto it = g_held.find({dev_, ino_});
  dev_ = ino_ = 0;
  if (it == g_held.end() || --it->second.claims > 0) return;
  ::close(it->second.fd);
  g_held.erase(it);
}

namespace {

// The trash of dir removed with what it holds, and taken off the list.
std::string removeTrash(const fs::path& dir) {
  fs::path trash = dir / OUT_FOLDER_TRASH;
  std::error_code ec;
  fs::remove_all(trash, ec);  // a link is removed, never followed
  if (ec) return shownPath(trash) + ": cannot be removed: " + reason(ec);
  try {
    listName(dir, OUT_FOLDER_TRASH, false);
  } catch (const OutFolderError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

struct OutFolderTrash::Removal {
  std::future<std::string> done;  // invalid when there was nothing to remove
};

OutFolderTrash::OutFolderTrash(fs::path dir) : dir_(std::move(dir)) {}

OutFolderTrash::~OutFolderTrash() {
  try {
    finish();
  } catch (const std::exception&) {
    // Out of memory at the end: what is left is removed by the next run.
  }
}

bool OutFolderTrash::take(const std::string& name) {
  if (removal_ || !plainOutName(name)) return false;
  fs::path from = dir_ / name, trash = dir_ / OUT_FOLDER_TRASH;
  std::error_code ec;
  fs::file_type type = fs::symlink_status(from, ec).type();
  if (type != fs::file_type::directory && type != fs::file_type::regular) return false;
  if (!made_) {
    std::lock_guard<std::recursive_mutex> listLock(g_listLock);
    try {
      std::set<std::string> names = readList(dir_);
      fs::file_type there = fs::symlink_status(trash, ec).type();
      if (there == fs::file_type::not_found) {
        listName(dir_, OUT_FOLDER_TRASH, true);
        if (!fs::create_directory(trash, ec) || ec) {
          listName(dir_, OUT_FOLDER_TRASH, false);
          return false;
        }
      } else if (there != fs::file_type::directory || !names.count(OUT_FOLDER_TRASH)) {
        return false;  // not the runner's: left alone
      }
    } catch (const OutFolderError&) {
      return false;
    }
    made_ = true;
  }
  // Never over anything: a name the trash holds already is passed over.
  for (int n = 0; n < MAX_TRASH_NAMES; ++n) {
    fs::path to = trash / (n == 0 ? name : name + "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST && errno != ENOTEMPTY) return false;
  }
  return false;
}

void OutFolderTrash::remove(bool onThread) {
  if (removal_) return;
  removal_ = std::make_unique<Removal>();
  if (!made_) return;
  auto removeIt = [dir = dir_] { return removeTrash(dir); };
  try {
    removal_->done = std::async(onThread ? std::launch::async : std::launch::deferred, removeIt);
  } catch (const std::system_error&) {
    removal_->done = std::async(std::launch::deferred, removeIt);  // no thread to be had: at once
  }
  if (!onThread) removal_->done.wait();
}

std::string OutFolderTrash::finish() {
  if (!removal_) remove(false);
  return removal_->done.valid() ? removal_->done.get() : std::string();
}

}  // namespace sim
