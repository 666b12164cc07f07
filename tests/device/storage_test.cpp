// storage_test.cpp - the device's storage: device paths on the root folder,
// file search, attributes, CreateFileW handles, the C streams in text and
// binary mode with their `file` events, injected faults and removed folders.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "kernel/storage.h"
#include "stream_seek.h"

namespace {

namespace fs = std::filesystem;

// The tests drive the Windows-style calls (CreateFileW, FindFirstFileW, _wfopen and others) and
// check the outcome through the dev:: functions, through the host folder behind root(), or through
// the recorded "file" events. Most set up their files with dev::writeDeviceFile, which also makes
// missing folders, while the program's own opens do not. The helpers here turn text into bytes, a
// file into its lines and the events into comparable strings.
class StorageTest : public testsupport::DeviceFixture {
 protected:
  // Puts the low byte of each unit first and adds no byte-order mark, so a caller that wants one
  // puts FF FE in front. For example U+6771 becomes the bytes 71 67.
  static std::string utf16le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }
  // Collects one entry per successful fgetws call, so an entry is a whole line only if it fits
  // into bufferUnits - 1 characters; the last unit is for the terminator. A failed open fails the
  // test and gives an empty list.
  std::vector<std::u16string> linesOf(const std::u16string& path, int bufferUnits = 128,
                                      const char16_t* mode = u"r") {
    std::vector<std::u16string> lines;
    FILE* f = _wfopen(path.c_str(), mode);
    EXPECT_NE(f, nullptr);
    // EXPECT_NE records the failure but goes on, so this return keeps a null stream away from
    // fgetws.
    if (!f) return lines;
    std::vector<WCHAR> buffer(static_cast<size_t>(bufferUnits));
    while (fgetws(buffer.data(), bufferUnits, f)) lines.emplace_back(buffer.data());
    std::fclose(f);
    return lines;
  }
  // Joins path and line of each "file" event as "path|line". The list covers the whole test so
  // far, so a later check must count the events of earlier steps too.
  std::vector<std::string> fileLines() const {
    std::vector<std::string> out;
    for (const auto& e : eventsNamed("file")) out.push_back(e["path"].get<std::string>() + "|" + e["line"].get<std::string>());
    return out;
  }
};

using Lines = std::vector<std::u16string>;

// Existing parts of a path take the spelling they have in storage, while parts that do not exist
// keep the spelling given. Slashes of both kinds, doubled separators and a missing leading one
// make no difference, and ".." at the root stays at the root, so "\..\..\etc\passwd" ends as
// etc/passwd below it.
TEST_F(StorageTest, DevicePathsMapIntoTheRootCaseInsensitively) {
  dev::writeDeviceFile(u"\\Storage Card\\Log\\a.CSV", "x");
  dev::writeDeviceFile(u"\\Données\\Élan.txt", "y");
  const struct {
    std::u16string path;
    fs::path host;  // below the root
    std::u16string canonical;
  } cases[] = {
      {u"\\Storage Card\\Log\\a.CSV", "Storage Card/Log/a.CSV", u"\\Storage Card\\Log\\a.CSV"},
      {u"\\storage card\\LOG\\A.csv", "Storage Card/Log/a.CSV", u"\\Storage Card\\Log\\a.CSV"},
      {u"/Storage Card/Log/a.CSV", "Storage Card/Log/a.CSV", u"\\Storage Card\\Log\\a.CSV"},
      {u"Storage Card\\Log\\a.CSV", "Storage Card/Log/a.CSV", u"\\Storage Card\\Log\\a.CSV"},
      {u"\\\\Storage Card\\.\\Log\\..\\Log\\\\a.CSV", "Storage Card/Log/a.CSV", u"\\Storage Card\\Log\\a.CSV"},
      {u"\\..\\..\\etc\\passwd", "etc/passwd", u"\\etc\\passwd"},
      {u"\\Storage Card\\..\\..\\..\\x", "x", u"\\x"},
      {u"\\DONNÉES\\élan.TXT", "Données/Élan.txt", u"\\Données\\Élan.txt"},
      {u"\\storage card\\New Folder\\Name.txt", "Storage Card/New Folder/Name.txt",
       u"\\Storage Card\\New Folder\\Name.txt"},
      {u"\\", "", u"\\"},
      {u"", "", u"\\"},
  };
  for (const auto& c : cases) {
    auto host = dev::hostPath(c.path);
    // hostPath can come back without a value, so the test must stop here before the result is
    // dereferenced.
    ASSERT_TRUE(host) << dev::utf8(c.path);
    // Joining an empty path would add a trailing separator, and the result would no longer equal
    // root(); the cases for the root itself therefore compare with root() alone.
    EXPECT_EQ(*host, c.host.empty() ? root() : root() / c.host) << dev::utf8(c.path);
    EXPECT_EQ(dev::utf8(dev::canonicalDevicePath(c.path)), dev::utf8(c.canonical));
  }
  EXPECT_TRUE(dev::deviceFileExists(u"\\STORAGE CARD\\log\\A.CSV"));
  // An existing folder does not count as a file; the next line finds the same path as a folder.
  EXPECT_FALSE(dev::deviceFileExists(u"\\Storage Card\\Log"));
  EXPECT_TRUE(dev::deviceFolderExists(u"\\Storage Card\\Log"));
  EXPECT_EQ(dev::readDeviceFile(u"\\données\\ÉLAN.TXT"), "y");
}

TEST_F(StorageTest, AttributesAndTheirErrors) {
  dev::writeDeviceFile(u"\\Storage Card\\Log\\a.CSV", "abc");
  EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\storage card"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Log\\a.csv"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The error tells where the look-up ended: a missing last part gives ERROR_FILE_NOT_FOUND, a
  // missing folder on the way gives ERROR_PATH_NOT_FOUND. A file used as a folder, as in
  // "a.CSV\inside", counts as the second kind.
  const struct {
    const WCHAR* path;
    DWORD error;
  } missing[] = {
      {u"\\????", ERROR_FILE_NOT_FOUND},
      {u"\\Storage Card\\Log\\b.CSV", ERROR_FILE_NOT_FOUND},
      {u"\\Storage Card\\Nope\\b.CSV", ERROR_PATH_NOT_FOUND},
      {u"\\Storage Card\\Log\\a.CSV\\inside", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& m : missing) {
    // Cleared in each round, so that the code left by the round before cannot pass for the one
    // expected now.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(m.path), INVALID_FILE_ATTRIBUTES) << dev::utf8(m.path);
    EXPECT_EQ(GetLastError(), m.error) << dev::utf8(m.path);
  }
}

TEST_F(StorageTest, FindFirstFileFindsExactNamesAndWildcards) {
  // The odd size lets the check of nFileSizeLow below tell a real size from a default or rounded
  // one.
  dev::writeDeviceFile(u"\\Program Files\\Tessarine\\VontraD10.exe", std::string(500001, 'x'));
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileW(u"\\program files\\TESSARINE\\vontrad10.EXE", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"VontraD10.exe");
  EXPECT_EQ(data.nFileSizeLow, 500001u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // An exact name has a single match, which FindFirstFileW has already delivered, so the first
  // FindNextFileW ends the search.
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  // The first FindClose ends the handle's life; a second one must fail with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Here only the name is missing; two lines further the folder "\SD" is missing as well, and the
  // error changes from file to path not found.
  EXPECT_EQ(FindFirstFileW(u"\\Program Files\\Tessarine\\VontraD9.exe", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"\\SD\\Program Files\\Tessarine\\VontraD10.exe", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  for (auto name : {u"b.rcm", u"A.RCM", u"c.txt", u"noext"}) dev::writeDeviceFile(u"\\Data\\" + std::u16string(name), "");
  dev::makeDeviceFolder(u"\\Data\\Sub");
  // Gathers the names a pattern finds, in the order delivered. When nothing matches it returns at
  // once without a further call, so the last error of FindFirstFileW is still there for the caller
  // to check.
  auto list = [&](const std::u16string& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW fd{};
    HANDLE f = FindFirstFileW(pattern.c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    // The body runs before the first FindNextFileW because FindFirstFileW has already filled fd
    // with the first match.
    do names.emplace_back(fd.cFileName);
    while (FindNextFileW(f, &fd));
    FindClose(f);
    return names;
  };
  // The files were made as b, A, c, noext, yet A.RCM comes first: matches are expected in name
  // order without regard to case. That is also why Sub follows noext below, where plain byte order
  // would put it before b.rcm.
  EXPECT_EQ(list(u"\\Data\\*.rcm"), (Lines{u"A.RCM", u"b.rcm"}));
  // The question mark stands for exactly one character before the dot, so "noext" and "Sub" are
  // left out.
  EXPECT_EQ(list(u"\\data\\?.*"), (Lines{u"A.RCM", u"b.rcm", u"c.txt"}));
  // "*.*" also takes names without a dot, and so gives the same list as "*" on the next line.
  EXPECT_EQ(list(u"\\Data\\*.*"), (Lines{u"A.RCM", u"b.rcm", u"c.txt", u"noext", u"Sub"}));
  EXPECT_EQ(list(u"\\Data\\*"), (Lines{u"A.RCM", u"b.rcm", u"c.txt", u"noext", u"Sub"}));
  EXPECT_EQ(list(u"\\Data\\*.wav"), Lines{});
  // Reads the error left by the list call just above, so no other device call may come between the
  // two.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(list(u"\\Data\\S*").size(), 1u);
  // A search by exact name finds folders too, in another case as well, and marks them with the
  // directory attribute.
  HANDLE sub = FindFirstFileW(u"\\Data\\sub", &data);
  ASSERT_NE(sub, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(sub);
}

// Goes from a read-only handle, through a table of the creation dispositions, to a write-only
// handle and the opens that must be refused.
TEST_F(StorageTest, CreateFileOpensReadsWritesAndSizes) {
  dev::writeDeviceFile(u"\\Program Files\\host.exe", "MZ0123456789");
  HANDLE h = CreateFileW(u"\\program files\\HOST.EXE", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Starts at a value other than zero, so the check below proves that GetFileSize wrote the high
  // part.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 12u);
  EXPECT_EQ(high, 0u);
  char buffer[8] = {};
  DWORD got = 0;
  // The file has 12 bytes: this read takes 4, the next takes the remaining 8, and the third finds
  // none left. Each read goes on where the last one stopped.
  EXPECT_TRUE(ReadFile(h, buffer, 4, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "MZ01");
  EXPECT_TRUE(ReadFile(h, buffer, 8, &got, nullptr));
  EXPECT_EQ(got, 8u);
  // Reading at the end is a success with a count of 0, not an error, so callers must look at the
  // count.
  EXPECT_TRUE(ReadFile(h, buffer, 8, &got, nullptr));  // end of file
  EXPECT_EQ(got, 0u);
  // The handle was opened with GENERIC_READ alone, so writing is denied.
  EXPECT_FALSE(WriteFile(h, "x", 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(h));
  // Using the handle after CloseHandle must give an error rather than the old size.
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Dispositions: result, last error, and the size the file has afterwards.
  const std::u16string path = u"\\Storage Card\\f.bin";
  // Each row starts from either no file or one holding the three bytes "abc". A size of 3
  // afterwards thus means the contents were kept, 0 that the file was made or emptied.
  // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file but still report
  // ERROR_ALREADY_EXISTS, so the last error alone does not mean failure.
  const struct {
    bool existsBefore;
    DWORD creation;
    bool ok;
    DWORD error;
    long sizeAfter;  // -1: no file
  } cases[] = {
      {false, CREATE_NEW, true, ERROR_SUCCESS, 0},
      {true, CREATE_NEW, false, 80 /* ERROR_FILE_EXISTS */, 3},
      {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
      {false, CREATE_ALWAYS, true, ERROR_SUCCESS, 0},
      {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 3},
      {false, OPEN_ALWAYS, true, ERROR_SUCCESS, 0},
      {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
      {true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, 0},
      {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, -1},
  };
  for (const auto& c : cases) {
    dev::makeDeviceFolder(u"\\Storage Card");
    // Sets the starting state anew, since the round before may have left a file or none. The
    // deletion may itself set the last error, so it has to come before the marker value below.
    if (c.existsBefore) dev::writeDeviceFile(path, "abc");
    else DeleteFileW(path.c_str());
    // A marker that no row expects. The rows with ERROR_SUCCESS pass only if a successful
    // CreateFileW sets the last error to 0 instead of leaving it alone.
    SetLastError(12345);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation, 0, nullptr);
    EXPECT_EQ(f != INVALID_HANDLE_VALUE, c.ok) << "creation " << c.creation << " existed " << c.existsBefore;
    EXPECT_EQ(GetLastError(), c.error) << "creation " << c.creation << " existed " << c.existsBefore;
    // Closed before the size is read, and before the next round rewrites or deletes the file.
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    auto bytes = dev::readDeviceFile(path);
    // A file that cannot be read back counts as -1, which keeps "no file" apart from an empty file
    // of size 0.
    EXPECT_EQ(bytes ? static_cast<long>(bytes->size()) : -1L, c.sizeAfter) << "creation " << c.creation;
  }

  HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(w, "hello", 5, &got, nullptr));
  EXPECT_EQ(got, 5u);
  // The mirror of the read-only handle above: GENERIC_WRITE alone does not allow reading.
  EXPECT_FALSE(ReadFile(w, buffer, 1, &got, nullptr));
  CloseHandle(w);
  EXPECT_EQ(dev::readDeviceFile(path), "hello");

  // CREATE_ALWAYS makes the file but never its folder.
  EXPECT_EQ(CreateFileW(u"\\Nope\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The folder exists, so opening it as a file is reported as access denied, not as missing.
  EXPECT_EQ(CreateFileW(u"\\Storage Card", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(StorageTest, DeleteFileAndCreateDirectory) {
  // Makes the folder \Temp along with the file; the rest of the test works inside it.
  dev::writeDeviceFile(u"\\Temp\\x.txt", "x");
  EXPECT_TRUE(DeleteFileW(u"\\TEMP\\X.TXT"));
  EXPECT_FALSE(dev::deviceFileExists(u"\\Temp\\x.txt"));
  EXPECT_FALSE(DeleteFileW(u"\\Temp\\x.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // DeleteFileW does not remove folders, and the error differs from that of a missing file.
  EXPECT_FALSE(DeleteFileW(u"\\Temp"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  EXPECT_TRUE(CreateDirectoryW(u"\\Temp\\Log", nullptr));
  EXPECT_TRUE(fs::is_directory(root() / "Temp" / "Log"));
  // The new name differs from the existing folder only in case, so it counts as the same folder.
  EXPECT_FALSE(CreateDirectoryW(u"\\temp\\LOG", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // One folder is made per call; a missing parent is an error and is not made on the way.
  EXPECT_FALSE(CreateDirectoryW(u"\\Nope\\Log", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A device file whose last bytes cannot be written (here: a full disk, the
// few bytes still buffered when the stream closes) is reported, not passed.
TEST_F(StorageTest, WritingADeviceFileReportsAFailureAtClose) {
  // The test relies on a device file of the host, so it is skipped where there is none.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // On Linux, writes to /dev/full fail for want of space, so the single byte can never be stored.
  // The link is made directly on the host and gives the device path something to open.
  fs::create_symlink("/dev/full", root() / "full.bin");
  EXPECT_THROW(dev::writeDeviceFile(u"\\full.bin", "x"), std::runtime_error);
}

// A file linked in from outside the root reads, lists and looks as its copy
// would; every way of opening it to write works on a copy put in the
// link's place, and the original keeps its bytes.
TEST_F(StorageTest, LinkedFilesAreCopiedOnlyWhenOpenedToWrite) {
  // Lies beside the root and not in it, with the root's own name in front so that fixtures with
  // different roots do not share the file.
  fs::path outside = root().parent_path() / (root().filename().string() + "-original.rcm");
  // Removes the original when the test is left, also when an ASSERT returns early.
  struct Removed {
    fs::path file;
    ~Removed() { fs::remove(file); }
  } removed{outside};
  const std::string ORIGINAL = "ABCDEF";
  // Each way of writing starts from "ABCDEF". "r+" overwrites the first byte and gives "xBCDEF",
  // "a" adds at the end and gives "ABCDEFx", writing "yz" at the start gives "yzCDEF", and the
  // truncating opens leave nothing. A copy made without the old contents would fail the first,
  // second and fourth.
  const struct {
    const char* how;
    std::function<bool()> write;
    std::string after;  // the device's file afterwards
  } cases[] = {
      {"_wfopen r+", [] {
         FILE* f = _wfopen(u"\\my documents\\POINTS.rcm", u"r+b");
         // A null stream ends the test of f before fputc is called. The outcome is kept in ok so
         // that the next line closes the stream even after a failed write.
         bool ok = f && std::fputc('x', f) == 'x';
         return f && std::fclose(f) == 0 && ok;
       }, "xBCDEF"},
      {"_wfopen a", [] {
         FILE* f = _wfopen(u"\\My Documents\\points.rcm", u"ab");
         bool ok = f && std::fputc('x', f) == 'x';
         return f && std::fclose(f) == 0 && ok;
       }, "ABCDEFx"},
      {"_wfopen w", [] {
         FILE* f = _wfopen(u"\\My Documents\\points.rcm", u"wb");
         return f && std::fclose(f) == 0;
       }, ""},
      {"CreateFileW GENERIC_WRITE", [] {
         HANDLE h = CreateFileW(u"\\My Documents\\points.rcm", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         DWORD n = 0;
         bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, "yz", 2, &n, nullptr);
         return h != INVALID_HANDLE_VALUE && CloseHandle(h) && ok;
       }, "yzCDEF"},
      {"CreateFileW TRUNCATE_EXISTING", [] {
         HANDLE h = CreateFileW(u"\\My Documents\\points.rcm", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
         return h != INVALID_HANDLE_VALUE && CloseHandle(h);
       }, ""},
      {"writeDeviceFile", [] {
         dev::writeDeviceFile(u"\\My Documents\\points.rcm", "new");
         return true;
       }, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    { std::ofstream(outside, std::ios::binary) << ORIGINAL; }
    // The original is now read-only, so the later write also shows that the copy can be written
    // although its source cannot.
    fs::permissions(outside, fs::perms::owner_read | fs::perms::group_read);
    // From the second round on, the path holds the copy left by the round before; linking must
    // replace it, as the next check demands.
    dev::linkDeviceFile(u"\\My Documents\\points.rcm", outside);
    EXPECT_TRUE(fs::is_symlink(root() / "My Documents" / "points.rcm"));
    // Read as the device's own file, under any case, with its size and the
    // attributes of a copy.
    EXPECT_EQ(dev::readDeviceFile(u"\\MY DOCUMENTS\\Points.RCM"), ORIGINAL);
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\points.rcm"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(u"\\My Documents\\*.rcm", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"points.rcm");
    EXPECT_EQ(found.nFileSizeLow, ORIGINAL.size());
    FindClose(find);
    // Stays open across the write below, to show what a reader sees when the link is replaced
    // under it. One byte is read now and the next one afterwards.
    FILE* reading = _wfopen(u"\\My Documents\\points.rcm", u"rb");
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(std::fgetc(reading), 'A');
    EXPECT_TRUE(fs::is_symlink(root() / "My Documents" / "points.rcm")) << "reading made a copy";

    EXPECT_TRUE(c.write());
    // The link has given way to a file of its own, which the next line reads; the original is read
    // separately after that.
    EXPECT_FALSE(fs::is_symlink(root() / "My Documents" / "points.rcm"));
    EXPECT_EQ(dev::readDeviceFile(u"\\My Documents\\points.rcm"), c.after);
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ORIGINAL);
    // The stream opened before goes on reading the original.
    EXPECT_EQ(std::fgetc(reading), 'B');
    std::fclose(reading);
    // Gives back the right to write, since the next round opens the original again to fill it.
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Deleting a linked file removes the link only.
  dev::linkDeviceFile(u"\\My Documents\\points.rcm", outside);
  EXPECT_TRUE(DeleteFileW(u"\\My Documents\\points.rcm"));
  EXPECT_FALSE(dev::deviceFileExists(u"\\My Documents\\points.rcm"));
  EXPECT_TRUE(fs::exists(outside));
}

// Paths are looked up once per folder; every change the device makes to its
// folders must show in the next look-up.
TEST_F(StorageTest, RepeatedOpensFollowFoldersMadeAndFilesRemoved) {
  // The failed open comes first on purpose: a look-up that remembered the folder as missing would
  // make the opens after CreateDirectoryW fail.
  EXPECT_EQ(_wfopen(u"\\Log\\t.csv", u"a"), nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"\\Log", nullptr));
  // The middle round spells the path in another case; the three lines must still land in one file.
  for (int line = 0; line < 3; ++line) {
    FILE* f = _wfopen(line == 1 ? u"\\LOG\\T.csv" : u"\\Log\\t.csv", u"a");
    ASSERT_NE(f, nullptr) << line;
    fputws(u"x\n", f);
    std::fclose(f);
  }
  // Each "\n" written in text mode is stored as CR LF.
  EXPECT_EQ(dev::readDeviceFile(u"\\Log\\t.csv"), "x\r\nx\r\nx\r\n");
  EXPECT_EQ(dev::canonicalDevicePath(u"\\log\\T.CSV"), u"\\Log\\t.csv");
  EXPECT_EQ(_wfopen(u"\\Log", u"r"), nullptr);  // a folder is no file
  // The path has just been looked up several times, so a remembered entry would show up in the two
  // checks that follow.
  ASSERT_TRUE(DeleteFileW(u"\\Log\\t.csv"));
  EXPECT_EQ(_wfopen(u"\\Log\\t.csv", u"r"), nullptr);
  EXPECT_FALSE(dev::deviceFileExists(u"\\Log\\t.csv"));
  // A folder made below a known one, by the runner and by the program.
  dev::writeDeviceFile(u"\\Log\\Old\\a.csv", "a");
  EXPECT_EQ(linesOf(u"\\log\\old\\A.CSV"), Lines{u"a"});
  // Again a miss before the folder is made, this time one level deeper and with a mode that makes
  // files.
  EXPECT_EQ(_wfopen(u"\\Log\\New\\b.csv", u"w"), nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"\\log\\New", nullptr));
  FILE* f = _wfopen(u"\\Log\\New\\b.csv", u"w");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
  EXPECT_TRUE(dev::deviceFolderExists(u"\\LOG\\NEW"));
  EXPECT_TRUE(dev::deviceFileExists(u"\\Log\\New\\b.csv"));
  // A name looked for in another case before it is made, by either open
  // that makes a file, is found in any case afterwards.
  const struct {
    // The spelling under which the file is created, and which storage must report from then on.
    const char16_t* made;
    // The same path in another case, looked for before the file exists and again afterwards.
    const char16_t* asked;
    bool stream;
  } creations[] = {{u"\\Log\\New\\c.txt", u"\\LOG\\new\\C.TXT", true},
                   {u"\\Log\\New\\d.txt", u"\\log\\NEW\\D.txt", false}};
  for (const auto& c : creations) {
    // This miss must come before the creation; otherwise the round would not show that a
    // remembered miss is dropped.
    EXPECT_EQ(GetFileAttributesW(c.asked), INVALID_FILE_ATTRIBUTES);
    if (c.stream) {
      FILE* g = _wfopen(c.made, u"w");
      ASSERT_NE(g, nullptr);
      std::fclose(g);
    } else {
      HANDLE h = CreateFileW(c.made, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    // The answer has the spelling used to make the file, not the one that was asked for first.
    EXPECT_EQ(dev::canonicalDevicePath(c.asked), c.made);
  }
}

// A log opened, appended to and closed again and again keeps following
// the storage: the file removed, its folder taken away and put back, the
// file started again by another stream or by the runner.
TEST_F(StorageTest, AppendsOpenedAgainFollowWhatHappensToTheFile) {
  const char16_t* path = u"\\Log\\t.csv";
  // Opens, writes one line and closes again, as a program's log would. False means the file could
  // not be opened or that closing it failed, which includes text that could not be written out.
  auto append = [](const char16_t* name, const char16_t* line) {
    FILE* f = _wfopen(name, u"a");
    if (!f) return false;
    fputws(line, f);
    return std::fclose(f) == 0;
  };
  ASSERT_TRUE(CreateDirectoryW(u"\\Log", nullptr));
  // This call makes the file, so it is named T.CSV; the append after it uses the other spelling
  // and must reach the same file.
  ASSERT_TRUE(append(u"\\LOG\\T.CSV", u"1\n"));
  ASSERT_TRUE(append(path, u"2\n"));
  EXPECT_EQ(dev::readDeviceFile(path), "1\r\n2\r\n");
  // With the file gone, the next append must start a new one holding only "3", under the name now
  // given.
  ASSERT_TRUE(DeleteFileW(path));
  ASSERT_TRUE(append(path, u"3\n"));
  EXPECT_EQ(dev::readDeviceFile(path), "3\r\n");
  // While the folder is away the append must fail, and "lost" must not turn up once the folder is
  // back: the file then continues from "3" with "4".
  dev::setFolderRemoved(u"\\Log", true);
  EXPECT_FALSE(append(path, u"lost\n"));
  dev::setFolderRemoved(u"\\Log", false);
  ASSERT_TRUE(append(path, u"4\n"));
  EXPECT_EQ(dev::readDeviceFile(path), "3\r\n4\r\n");
  // "w" empties the file through another stream, so the following append must go after "5" and not
  // to the end it knew before.
  FILE* again = _wfopen(path, u"w");
  ASSERT_NE(again, nullptr);
  fputws(u"5\n", again);
  std::fclose(again);
  ASSERT_TRUE(append(path, u"6\n"));
  EXPECT_EQ(dev::readDeviceFile(path), "5\r\n6\r\n");
  // The runner replaces the contents directly. This makes no "file" event, which is why the list
  // below goes from 6 to 8.
  dev::writeDeviceFile(path, "7\r\n");
  ASSERT_TRUE(append(path, u"8\n"));
  EXPECT_EQ(dev::readDeviceFile(path), "7\r\n8\r\n");
  // Made by its first name, the file kept that name's case until removed.
  EXPECT_EQ(fileLines(), (std::vector<std::string>{"\\Log\\T.CSV|1", "\\Log\\T.CSV|2", "\\Log\\t.csv|3",
                                                   "\\Log\\t.csv|4", "\\Log\\t.csv|5", "\\Log\\t.csv|6",
                                                   "\\Log\\t.csv|8"}));
  // However often it is opened, the host holds one descriptor for it at most.
  auto openDescriptors = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); };
  // Counting opens a descriptor of its own for the directory, but does so both times, so it does
  // not affect the difference.
  auto before = openDescriptors();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(append(path, u"x\n"));
  // One more than before is allowed, so a descriptor may be kept between opens; one for each of
  // the 50 opens may not.
  EXPECT_LE(openDescriptors(), before + 1);
}

TEST_F(StorageTest, TextModeReadsCodePage932AndDropsCarriageReturns) {
  // "1", "東京", a line ending in a lone CR, and a last line without a line feed.
  dev::writeDeviceFile(u"\\settings.txt", "1\r\n\x93\x8C\x8B\x9E\r\nx\ry\r\n\r\nlast");
  // CR LF comes back as a single line feed, while the CR inside "x\ry" stays. The empty line is
  // still a line, and the last one is returned without a line feed.
  EXPECT_EQ(linesOf(u"\\SETTINGS.TXT"), (Lines{u"1\n", u"東京\n", u"x\ry\n", u"\n", u"last"}));
  // A short buffer hands a long line out in pieces.
  dev::writeDeviceFile(u"\\long.txt", "abcdefg\r\nh");
  // Four units hold three characters and the terminator, so "abcdefg" comes as "abc", "def" and
  // "g\n". The dropped CR takes no room in the buffer.
  EXPECT_EQ(linesOf(u"\\long.txt", 4), (Lines{u"abc", u"def", u"g\n", u"h"}));
  dev::writeDeviceFile(u"\\empty.txt", "");
  EXPECT_EQ(linesOf(u"\\empty.txt"), Lines{});
}

// A plain text mode never looks for a byte-order mark: every byte is code
// page 932 text, the mark included. Only a mode that names an encoding
// (", ccs=...") reads the mark, and without one its own encoding.
TEST_F(StorageTest, TextModeReadsTheCodePageAndOnlyAnEncodingModeReadsMarks) {
  // The first line ends in CR LF and the second in a bare line feed; both must read back with "\n"
  // alone.
  std::string u16 = "\xFF\xFE" + utf16le(u"\\SD\\Log\\\r\n東京\n");
  std::string u8 = "\xEF\xBB\xBF\xE6\x9D\xB1\r\n0\n";
  dev::writeDeviceFile(u"\\u16.txt", u16);
  dev::writeDeviceFile(u"\\u8.txt", u8);
  // The three mark bytes stay in the text and are decoded as code page 932 together with the rest;
  // only the CR is gone.
  EXPECT_EQ(linesOf(u"\\u8.txt"), (Lines{wtext::decodeCp932("\xEF\xBB\xBF\xE6\x9D\xB1\n"), u"0\n"}));
  EXPECT_NE(linesOf(u"\\u16.txt").front(), u"\\SD\\Log\\\n");
  // Both files are read under each mode, so a mark in the file wins over the encoding the mode
  // names: the UTF-16 file reads correctly even under "ccs=UTF-8".
  for (const char16_t* mode : {u"r, ccs=UTF-8", u"r, ccs=UNICODE", u"rt,ccs=utf-16le"}) {
    SCOPED_TRACE(dev::utf8(mode));
    EXPECT_EQ(linesOf(u"\\u16.txt", 128, mode), (Lines{u"\\SD\\Log\\\n", u"東京\n"}));
    EXPECT_EQ(linesOf(u"\\u8.txt", 128, mode), (Lines{u"東\n", u"0\n"}));
  }
  // Without a mark an encoding mode reads its own encoding.
  dev::writeDeviceFile(u"\\nomark.txt", "\xE6\x9D\xB1");
  EXPECT_EQ(linesOf(u"\\nomark.txt", 128, u"r, ccs=UTF-8"), (Lines{u"東"}));
  // The same name now holds two bytes that are one character in code page 932, which the plain
  // mode must decode.
  dev::writeDeviceFile(u"\\nomark.txt", "\x82\xA0");
  EXPECT_EQ(linesOf(u"\\nomark.txt"), (Lines{u"あ"}));
  // Four ways to spell the mode wrongly: an encoding that is not known, an encoding together with
  // binary mode, a comma with nothing after it, and another keyword than ccs. Each refuses the
  // open although the file exists.
  for (const char16_t* bad : {u"r, ccs=SJIS", u"rb, ccs=UTF-8", u"r,", u"r, encoding=UTF-8"})
    EXPECT_EQ(_wfopen(u"\\nomark.txt", bad), nullptr) << dev::utf8(bad);
  // An encoding mode also writes in its encoding, with CR LF.
  FILE* f = _wfopen(u"\\out.txt", u"w, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  fputws(u"東\n", f);
  std::fclose(f);
  // The file starts with the text itself; no byte-order mark is written in front.
  EXPECT_EQ(dev::readDeviceFile(u"\\out.txt"), "\xE6\x9D\xB1\r\n");
}

TEST_F(StorageTest, BinaryStreamsUseTheCLibraryCalls) {
  dev::writeDeviceFile(u"\\Data\\p.rcm", std::string("\x01\r\n\x04", 4));
  FILE* f = _wfopen(u"\\data\\P.RCM", u"rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 0x01);
  EXPECT_EQ(std::fgetc(f), '\r');  // nothing is dropped in binary mode
  // One step back from position 2 leads to the CR again, so it is read twice.
  EXPECT_EQ(std::fseek(f, -1, SEEK_CUR), 0);
  EXPECT_EQ(std::fgetc(f), '\r');
  EXPECT_EQ(std::fgetc(f), '\n');
  EXPECT_EQ(std::fgetc(f), 0x04);
  // Reading the last byte does not set the end-of-file flag yet; only the read after it, which
  // finds nothing, does.
  EXPECT_FALSE(std::feof(f));
  EXPECT_EQ(std::fgetc(f), EOF);
  EXPECT_TRUE(std::feof(f));
  EXPECT_EQ(std::fclose(f), 0);
}

// The tool's fseek on a device stream (deviceStreamSeek) against the C
// library's own fseek on the same bytes in a host file: reads, seeks inside
// and outside the buffer (64 KiB), across its end, past the end of file and
// after it, each with the same bytes read, results, positions and feof.
TEST_F(StorageTest, DeviceStreamSeekActsAsTheCLibrarysFseek) {
  std::string bytes;
  // The first term repeats after 256 bytes; the second shifts it slowly so that neighbouring
  // blocks differ. Byte 0 is 0 but byte 256 is 1, so a seek that lands a whole block off is
  // noticed.
  for (size_t i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
  dev::writeDeviceFile(u"\\seek.bin", bytes);
  fs::path hostFile = *dev::hostPath(u"\\seek.bin");
  // One step reads some bytes and then seeks; a read of 0 puts two seeks directly after each
  // other.
  struct Step {
    int read;  // bytes read first with fgetc
    long offset;
    int origin;
  };
  // The offsets aim at the edges of the 64 KiB buffer and of the file. Reading 65540 bytes and
  // going back 9 leads to 65531, inside the first buffer again. Reading 200010 of 200000 bytes
  // meets the end, and going back 9 leads to 199991. After 5 bytes, going back 6 asks for position
  // -1, which fseek refuses.
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"back nine inside the buffer", {{20, -9, SEEK_CUR}, {5, 0, SEEK_CUR}}},
      {"forward inside the buffer", {{3, 1000, SEEK_CUR}, {2, 0, SEEK_CUR}}},
      {"back to the buffer's first byte and before it", {{100, -100, SEEK_CUR}, {0, -1, SEEK_CUR}}},
      {"back across the end of the first buffer", {{65536 + 4, -9, SEEK_CUR}, {20, -30, SEEK_CUR}}},
      {"forward past the buffer", {{10, 70000, SEEK_CUR}, {3, -3, SEEK_CUR}}},
      {"from the start and the end", {{10, 5, SEEK_SET}, {4, -3, SEEK_END}, {2, -2, SEEK_CUR}}},
      {"back after the end of file", {{200010, -9, SEEK_CUR}, {12, -4, SEEK_CUR}}},
      {"the end of file is cleared by a seek of nothing", {{200001, 0, SEEK_CUR}, {1, 0, SEEK_CUR}}},
      {"before the start of the file", {{5, -6, SEEK_CUR}, {2, 0, SEEK_CUR}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two separate streams on the same host file, so each keeps its own position and buffer while
    // the bytes are the same.
    FILE* device = _wfopen(u"\\seek.bin", u"rb");
    FILE* host = std::fopen(hostFile.c_str(), "rb");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(host, nullptr);
    for (const Step& step : c.steps) {
      std::string fromDevice, fromHost;
      for (int i = 0; i < step.read; ++i) {
        // A read past the end adds EOF cast to a char, which looks like a byte FF. The comparison
        // of feof below tells the two apart.
        fromDevice.push_back(static_cast<char>(std::fgetc(device)));
        fromHost.push_back(static_cast<char>(std::fgetc(host)));
      }
      EXPECT_EQ(fromDevice, fromHost);
      EXPECT_EQ(std::feof(device) != 0, std::feof(host) != 0);
      // The results are compared with each other and not with 0, since one of the seeks is meant
      // to fail.
      EXPECT_EQ(deviceStreamSeek(device, step.offset, step.origin), std::fseek(host, step.offset, step.origin));
      EXPECT_EQ(std::feof(device) != 0, std::feof(host) != 0);
      EXPECT_EQ(std::ftell(device), std::ftell(host));
    }
    // Reads on after the last step, as a stream could report the right position and still deliver
    // bytes from a wrong place in its buffer.
    std::string restDevice, restHost;
    for (int i = 0; i < 16; ++i) {
      restDevice.push_back(static_cast<char>(std::fgetc(device)));
      restHost.push_back(static_cast<char>(std::fgetc(host)));
    }
    EXPECT_EQ(restDevice, restHost);
    std::fclose(device);
    std::fclose(host);
  }
}

TEST_F(StorageTest, AppendingWritesCrLfCodePage932AndEmitsLines) {
  // The folder has to exist first, because opening with "a" makes the file but not its folders.
  dev::makeDeviceFolder(u"\\Storage Card\\Map");
  const std::u16string path = u"\\storage card\\map\\091218_103005.CSV";
  for (int i = 0; i < 2; ++i) {
    FILE* f = _wfopen(path.c_str(), u"a");
    ASSERT_NE(f, nullptr);
    // The count is that of the formatted text: 33 characters and the line feed. The CR added in
    // the file is not included, although each stored line has 35 bytes.
    EXPECT_EQ(fwprintf(f, u"%02d/%02d/%02d,-,-,%d,%d\n", 9, 12, 18 + i, 503068860, -128482120), 34);
    std::fclose(f);
  }
  EXPECT_EQ(dev::readDeviceFile(path),
            "09/12/18,-,-,503068860,-128482120\r\n09/12/19,-,-,503068860,-128482120\r\n");
  // The events name the folders as they were made, not as the path spelled them, and the line
  // comes without its ending.
  EXPECT_EQ(fileLines(), (std::vector<std::string>{
                             "\\Storage Card\\Map\\091218_103005.CSV|09/12/18,-,-,503068860,-128482120",
                             "\\Storage Card\\Map\\091218_103005.CSV|09/12/19,-,-,503068860,-128482120"}));

  // A line written in pieces is one event; an unfinished line none. "w"
  // starts the file again.
  FILE* f = _wfopen(u"\\Storage Card\\Map\\names.txt", u"w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fputws(u"東", f), 0);
  // The line feed completes the line begun by the call before, so one event carries both pieces.
  // What follows it, "X" and an accented e, has no line feed and makes no event, though it is
  // written to the file.
  EXPECT_EQ(fputws(u"京\nX\u00e9", f), 0);
  std::fclose(f);
  // The accented e has no place in code page 932 and is stored as a question mark.
  EXPECT_EQ(dev::readDeviceFile(u"\\Storage Card\\Map\\names.txt"), "\x93\x8C\x8B\x9E\r\nX?");
  // Two events come from the appends above and one from the completed line here.
  EXPECT_EQ(fileLines().size(), 3u);
  EXPECT_EQ(fileLines().back(), "\\Storage Card\\Map\\names.txt|東京");

  // A stream opened for reading refuses writes.
  FILE* r = _wfopen(u"\\Storage Card\\Map\\names.txt", u"r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fputws(u"x\n", r), -1);
  std::fclose(r);
  // The refused write must not leave an event either.
  EXPECT_EQ(fileLines().size(), 3u);
}

TEST_F(StorageTest, WfopenFailures) {
  dev::makeDeviceFolder(u"\\Storage Card");
  EXPECT_EQ(_wfopen(u"\\Storage Card\\missing.txt", u"r"), nullptr);
  EXPECT_EQ(_wfopen(u"\\Nope\\log.CSV", u"a"), nullptr);  // folders are not made
  EXPECT_EQ(_wfopen(u"\\Storage Card", u"r"), nullptr);
  // Neither an unknown letter nor "rw" is a valid mode; the check at the end shows that a refused
  // mode makes no file.
  EXPECT_EQ(_wfopen(u"\\Storage Card\\x.txt", u"q"), nullptr);
  EXPECT_EQ(_wfopen(u"\\Storage Card\\x.txt", u"rw"), nullptr);
  EXPECT_FALSE(dev::deviceFileExists(u"\\Storage Card\\x.txt"));
}

// Faults are set per function name and hit only the calls counted there. The entries in calls are
// single call numbers starting at 1; failFrom makes that call and the ones after it fail. The file
// exists throughout, so each failure below comes from a fault.
TEST_F(StorageTest, InjectedFaultsFailTheNamedCalls) {
  dev::writeDeviceFile(u"\\a.txt", "a");
  d().faults["CreateFileW"].calls = {2};
  d().faults["FindFirstFileW"].calls = {1};
  d().faults["GetFileAttributesW"].failFrom = 2;
  d().faults["_wfopen"].calls = {1};

  // The first call is not listed and succeeds; the second one, with the same arguments, fails as
  // if the file were missing.
  HANDLE h = CreateFileW(u"\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(CreateFileW(u"\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  WIN32_FIND_DATAW data;
  EXPECT_EQ(FindFirstFileW(u"\\a.txt", &data), INVALID_HANDLE_VALUE);
  // Only the first search was to fail, so the same call now works.
  h = FindFirstFileW(u"\\a.txt", &data);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);

  // With failFrom set to 2, this first call still succeeds and the next two fail.
  EXPECT_NE(GetFileAttributesW(u"\\a.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"\\a.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"\\a.txt"), INVALID_FILE_ATTRIBUTES);

  EXPECT_EQ(_wfopen(u"\\a.txt", u"r"), nullptr);
  FILE* f = _wfopen(u"\\a.txt", u"r");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
}

TEST_F(StorageTest, RemovedFolderBehavesAsMissingUntilPutBack) {
  dev::writeDeviceFile(u"\\Storage Card\\Map\\old.CSV", "1\r\n");
  // Given in another case than the folder was made with, and it must still take effect.
  dev::setFolderRemoved(u"\\storage card", true);

  // The removed folder is itself the last part of this path, so the error is file not found. For
  // the file inside it, a folder on the way is missing, and the error below is path not found.
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Map\\old.CSV"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATAW data;
  // A search in the parent folder must not list the removed folder either.
  EXPECT_EQ(FindFirstFileW(u"\\Storage*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(_wfopen(u"\\Storage Card\\Map\\old.CSV", u"a"), nullptr);
  EXPECT_EQ(_wfopen(u"\\Storage Card\\Map\\new.CSV", u"a"), nullptr);
  EXPECT_EQ(CreateFileW(u"\\Storage Card\\Map\\new.CSV", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CreateDirectoryW(u"\\Storage Card\\Map\\Sub", nullptr));
  EXPECT_FALSE(dev::deviceFileExists(u"\\Storage Card\\Map\\old.CSV"));
  // A path inside a removed folder has no place on the host, so the result is without a value.
  EXPECT_FALSE(dev::hostPath(u"\\Storage Card\\Map\\old.CSV"));
  EXPECT_THROW(dev::writeDeviceFile(u"\\Storage Card\\x", ""), std::runtime_error);
  // Looks on the host directly, since the device's own calls would report the file as missing in
  // either case. None of the refused opens may have made it behind the scenes.
  EXPECT_FALSE(fs::exists(root() / "Storage Card" / "Map" / "new.CSV"));

  dev::setFolderRemoved(u"\\Storage Card", false);
  // Removal only hides the folder: once it is put back, the old file has its contents again.
  EXPECT_EQ(linesOf(u"\\Storage Card\\Map\\old.CSV"), (Lines{u"1\n"}));
  HANDLE h = FindFirstFileW(u"\\Storage*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
}

}  // namespace
