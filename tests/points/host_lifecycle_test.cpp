// host_lifecycle_test.cpp - the stand-in host's start (command line,
// destination values, centring, coming to the front) and its end after a
// posted WM_DESTROY.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "kernel/processes.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "programs/host/host.h"

namespace {

constexpr const char16_t* HOST_EXE = u"\\Program Files\\Tessarine\\VontraD8.exe";
constexpr const char16_t* HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";

// SetUp runs the base fixture first, so the host program and its file are added to a device
// already set up. The tests below start the host by this path.
class HostLifecycleTest : public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    host::installHostProgram();
    dev::writeDeviceFile(HOST_EXE, "MZ");
  }
};

struct StartCase {
  const char16_t* commandLine;
  const char16_t* file;
  LONG lon;  // the position shown; 1 / 2 stand for "left as it was"
  LONG lat;
};

// Longitude and latitude are taken as a pair: a row that lacks one, or has one malformed
// (5039x9999) or too big for a LONG (99999999999), leaves both at 1 and 2. The first word becomes
// the file name, without its quotes, and may be empty.
const StartCase START_CASES[] = {
    {u"\"\\My Documents\\pts.rcm\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0", u"\\My Documents\\pts.rcm",
     503999999, 128000000},
    {u"\"\\My Documents\\pts.rcm\"", u"\\My Documents\\pts.rcm", 1, 2},
    {u"\"\"", u"", 1, 2},
    {u"", u"", 1, 2},
    // Options match in any case of their letters, and only by their whole name.
    {u"plain.rcm /m_lat=128000000 /M_LON=503999999", u"plain.rcm", 503999999, 128000000},
    {u"\"a.rcm\" /m_Lon=-5 /M_lAt=+7 /M_ANGLE=0", u"a.rcm", -5, 7},
    {u"\"a.rcm\" /M_LONG=5 /M_LA=7 /M_LON=3 /M_LAT=4", u"a.rcm", 3, 4},
    {u"\"a.rcm\" /M_LONG=5 /M_LA=7", u"a.rcm", 1, 2},
    {u"\"a b.rcm\" /M_LON=5039x9999 /M_LAT=128000000", u"a b.rcm", 1, 2},
    {u"\"a.rcm\" /M_LON=503999999", u"a.rcm", 1, 2},
    {u"\"a.rcm\" /M_LON=99999999999 /M_LAT=1", u"a.rcm", 1, 2},
};

}  // namespace

TEST_F(HostLifecycleTest, StartReadsCommandLineAndDestination) {
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"TLATV8", 128000000);
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"TLONV8", 503999999);
  for (const StartCase& c : START_CASES) {
    SCOPED_TRACE(dev::utf8(c.commandLine));
    // The host state outlives a start, so the marks are set again for each row; without this the
    // second row would still show 503999999 from the first.
    host::hostState().lon = 1;
    host::hostState().lat = 2;
    ASSERT_EQ(dev::runProgram(HOST_EXE, c.commandLine), 0);
    host::HostState& s = host::hostState();
    EXPECT_EQ(s.commandLine, c.commandLine);
    EXPECT_EQ(s.file, c.file);
    EXPECT_EQ(s.lon, c.lon);
    EXPECT_EQ(s.lat, c.lat);
    EXPECT_EQ(s.destLat, 128000000);
    EXPECT_EQ(s.destLon, 503999999);
    EXPECT_EQ(GetForegroundWindow(), s.mainWindow);
  }
}

// No registry value is written here, unlike in the test above.
TEST_F(HostLifecycleTest, MissingDestinationValuesAreZero) {
  ASSERT_EQ(dev::runProgram(HOST_EXE, u"\"a.rcm\""), 0);
  EXPECT_EQ(host::hostState().destLat, 0);
  EXPECT_EQ(host::hostState().destLon, 0);
}

// WM_DESTROY posted twice: the host ends once, closeDelay after the first.
TEST_F(HostLifecycleTest, EndsAfterItsDelayOnAPostedDestroy) {
  host::hostState().closeDelay = 1.5;
  ASSERT_EQ(dev::runProgram(HOST_EXE), 0);
  // Kept now because the state's pid is 0 once the host has ended.
  DWORD pid = host::hostState().pid;
  runNative([] {
    HWND h = FindWindowW(u"Afx_VTD_MAINWND_", nullptr);
    PostMessageW(h, WM_DESTROY, 0, 0);
    Sleep(1000);
    PostMessageW(h, WM_DESTROY, 0, 0);
    EXPECT_NE(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), nullptr);
    // The second post comes at 1000 ms. The window is still there at 1499 ms and gone at 1500 ms,
    // 1.5 s after the first post; a delay restarted by the second post would keep it until 2500
    // ms.
    Sleep(499);
    EXPECT_NE(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), nullptr);
    Sleep(1);
    EXPECT_EQ(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), nullptr);
    return 0;
  });
  EXPECT_FALSE(d().process(pid)->running);
  EXPECT_EQ(host::hostState().pid, 0u);
  EXPECT_EQ(host::hostState().mainWindow, nullptr);
  int exits = 0;
  // The comparison adds 1 for an exit of the host and 0 for that of another process, so a second
  // end would make the sum 2.
  for (const dev::Json& e : eventsNamed("processExit")) exits += e["process"] == "host";
  EXPECT_EQ(exits, 1);
}

TEST_F(HostLifecycleTest, NullDelayNeverEnds) {
  // An empty optional means no end at all, which differs from a delay of 0. The window is looked
  // for again an hour after the post.
  host::hostState().closeDelay = std::nullopt;
  ASSERT_EQ(dev::runProgram(HOST_EXE), 0);
  runNative([] {
    PostMessageW(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), WM_DESTROY, 0, 0);
    Sleep(3600 * 1000);
    EXPECT_NE(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), nullptr);
    return 0;
  });
}
