// platform_calls_test.cpp - what the tool passes to the platform calls that
// check or record their arguments: its sounds are asynchronous files of no
// module, its keyboard hook names the tool's own instance, the power status
// is asked for the whole record with fresh values, and every start-up
// record carries its own size. On the device, CreateProcessW refuses a
// record of another size and SetWindowsHookExW a global hook of no module.
#include <gtest/gtest.h>

#include <ce_only.h>

#include "app/app_state.h"
#include "app/main_window.h"
#include "device_fixture.h"
#include "host_control/key_option.h"
#include "host_control/power_watch.h"
#include "input/input.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "points/selection.h"
#include "programs/companions.h"

namespace {

class ToolCallsTest : public testsupport::DeviceFixture {};

TEST_F(ToolCallsTest, SoundHookPowerAndStartsPassWhatThePlatformAsks) {
  dev::installSearchAppProgram();
  dev::installBrowserProgram();
  dev::writeDeviceFile(u"\\Tool\\VTS.EXE", "MZ");
  dev::writeDeviceFile(u"\\Windows\\iexplore.exe", "MZ");
  std::vector<DWORD> startupSizes;
  runNative([&] {
    resetAppState();
    AppState.appInstance = dev::device().currentProcess().instance;
    installKeyHook();
    EXPECT_NE(AppState.keyHook, nullptr);
    dev::HookCall hook = dev::lastHookCall();
    EXPECT_EQ(hook.idHook, WH_KEYBOARD_LL);
    EXPECT_EQ(hook.module, AppState.appInstance);
    EXPECT_EQ(hook.threadId, 0u);

    KBDLLHOOKSTRUCT key{};
    key.vkCode = VK_RIGHT;
    key.flags = 0x80;  // a release: the key sound plays
    keyHookProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&key));

    powerWatch();
    EXPECT_EQ(dev::lastPowerStatusCall().length, sizeof(SYSTEM_POWER_STATUS_EX2));
    EXPECT_EQ(dev::lastPowerStatusCall().update, TRUE);

    std::u16string search = u"\\Tool\\VTS.EXE";
    std::copy(search.begin(), search.end(), AppState.searchAppPath);
    runSearchApp();
    startupSizes.push_back(dev::lastStartupRecordSize());
    openManual();
    startupSizes.push_back(dev::lastStartupRecordSize());
    startHost(0, 0, 2);  // no host installed: the start fails, the record is checked all the same
    startupSizes.push_back(dev::lastStartupRecordSize());
    return 0;
  });
  EXPECT_EQ(startupSizes, std::vector<DWORD>(3, sizeof(STARTUPINFOW)));
  auto sounds = eventsNamed("sound");
  ASSERT_FALSE(sounds.empty());
  for (const auto& s : sounds) {
    EXPECT_EQ(s["flags"], "SND_ASYNC");
    EXPECT_EQ(s["module"], nullptr);
  }
  auto processes = eventsNamed("process");
  ASSERT_EQ(processes.size(), 3u);
  EXPECT_EQ(processes[0]["ok"], true);
  EXPECT_EQ(processes[1]["ok"], true);
}

TEST_F(ToolCallsTest, StartUpRecordOfAnotherSizeStartsNothing) {
  dev::installSearchAppProgram();
  dev::writeDeviceFile(u"\\Windows\\VTS.EXE", "MZ");
  runNative([&] {
    for (DWORD cb : {DWORD{0}, DWORD{60}, DWORD{sizeof(STARTUPINFOW) + 4}}) {
      STARTUPINFOW si{};
      si.cb = cb;
      PROCESS_INFORMATION pi{};
      EXPECT_FALSE(CreateProcessW(u"VTS.EXE", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cb;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    for (DWORD cb : {DWORD{sizeof(STARTUPINFOW)}, dev::PLATFORM_STARTUP_INFO_SIZE}) {
      STARTUPINFOW si{};
      si.cb = cb;
      PROCESS_INFORMATION pi{};
      EXPECT_TRUE(CreateProcessW(u"VTS.EXE", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cb;
    }
    return 0;
  });
}

}  // namespace
