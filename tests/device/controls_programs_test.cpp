// controls_programs_test.cpp - the companion search application and the
// browser as programs of the device: found by file name in any case,
// started with a command line, full-screen in front, ended by closing.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "kernel/storage.h"
#include "programs/companions.h"

using testsupport::DeviceFixture;

namespace {

// Starts the search application and the browser through CreateProcessW from a native test program,
// then checks their window, its place in front and their exit. The programs are registered with
// the device, but a start also needs a file at the path, which the tests create or leave out.
class CompanionProgramsTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    dev::installSearchAppProgram();
    dev::installBrowserProgram();
  }
};

// Returns the result of CreateProcessW. The command line goes through a writable, terminated
// buffer because CreateProcessW may change it in place; a null one is passed on as null.
BOOL start(const char16_t* application, const char16_t* commandLine) {
  std::u16string cmd = commandLine ? commandLine : u"";
  std::vector<WCHAR> buffer(cmd.begin(), cmd.end());
  buffer.push_back(0);
  STARTUPINFOW si{};
  si.cb = 68;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(application, commandLine ? buffer.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &si, &pi);
  // Closing the handles does not end the started program; it only gives up the caller's hold on
  // it.
  if (ok) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  return ok;
}

TEST_F(CompanionProgramsTest, StartedByFileNameInAnyCaseAndShownInFront) {
  struct Case {
    const char16_t* file;        // created on the device
    const char16_t* application; // what the starter names
    const char16_t* windowClass;
  };
  const Case cases[] = {
      {u"\\Program Files\\vt\\VTS.EXE", u"\\Program Files\\vt\\VTS.EXE", dev::SEARCH_APP_WINDOW_CLASS},
      {u"\\Program Files\\vt\\vts.exe", u"\\Program Files\\vt\\vts.exe", dev::SEARCH_APP_WINDOW_CLASS},
      {dev::BROWSER_DEVICE_PATH, u"iexplore.exe", dev::BROWSER_WINDOW_CLASS},
      {u"\\Windows\\IEXPLORE.EXE", u"IEXPLORE.EXE", dev::BROWSER_WINDOW_CLASS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(dev::utf8(c.application));
    makeDevice();
    // makeDevice replaces the device that SetUp prepared, so the programs must be installed again.
    dev::installSearchAppProgram();
    dev::installBrowserProgram();
    dev::writeDeviceFile(c.file, "MZ");
    runNative([&] {
      EXPECT_TRUE(start(c.application, u"\\Program Files\\vt\\vtalarm.htm"));
      HWND w = FindWindowW(c.windowClass, nullptr);
      EXPECT_NE(w, nullptr);
      EXPECT_EQ(GetForegroundWindow(), w);
      RECT r;
      GetWindowRect(w, &r);
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 26);  // below the task bar
      EXPECT_EQ(r.right, 240);
      EXPECT_EQ(r.bottom, 320);
      PostMessageW(w, WM_CLOSE, 0, 0);
      // The close is only posted; sleeping gives the other program time to handle it.
      Sleep(10);
      EXPECT_EQ(FindWindowW(c.windowClass, nullptr), nullptr);
      return 0;
    });
    ASSERT_FALSE(eventsNamed("processExit").empty());
    EXPECT_EQ(eventsNamed("processExit").front()["code"], 0);
  }
}

// SetUp has installed both programs, yet no file was written, so being installed is not enough to
// start.
TEST_F(CompanionProgramsTest, MissingExecutablesDoNotStart) {
  runNative([] {
    EXPECT_FALSE(start(u"\\Program Files\\vt\\VTS.EXE", nullptr));
    EXPECT_FALSE(start(u"iexplore.exe", u"\\a.htm"));
    return 0;
  });
}

}  // namespace
