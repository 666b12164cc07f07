// input_test.cpp - the keyboard hook chain, keys reaching the foreground
// program, keybd_event and the power-off key, the power status and sound.
#include <gtest/gtest.h>

#include <ce_only.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "input/input.h"
#include "kernel/storage.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// What the hooks of a test saw, in calling order: "<hook><vk><u|d>".
std::vector<std::string> g_calls;
bool g_consumeUp = false;  // hook A consumes VK_UP

std::string callName(char hook, WPARAM message, LPARAM event) {
  auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
  return std::string(1, hook) + std::to_string(k->vkCode) + (message == WM_KEYUP ? "u" : "d");
}

LRESULT CALLBACK hookA(int code, WPARAM message, LPARAM event) {
  g_calls.push_back(callName('A', message, event));
  auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
  if (g_consumeUp && k->vkCode == VK_UP) return 1;
  return CallNextHookEx(nullptr, code, message, event);
}

LRESULT CALLBACK hookB(int code, WPARAM message, LPARAM event) {
  g_calls.push_back(callName('B', message, event));
  return CallNextHookEx(nullptr, code, message, event);
}

HWND makeFocusWindow() {
  HWND w = testsupport::makeMainWindow({.className = u"keysink"});
  SetFocus(w);
  return w;
}

// Key messages waiting in the caller's queue: "<vk><u|d>".
std::vector<std::string> queuedKeys() {
  std::vector<std::string> keys;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      keys.push_back(std::to_string(m.wParam) + (m.message == WM_KEYUP ? "u" : "d"));
    DispatchMessageW(&m);  // paint requests go away only when dispatched
  }
  return keys;
}

// The calling program's instance: the module of its hook procedures.
HINSTANCE self() { return dev::device().currentProcess().instance; }

class InputTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    g_calls.clear();
    g_consumeUp = false;
  }
};

}  // namespace

TEST_F(InputTest, KeysRunAlongTheChainNewestFirstOnTheHookingThread) {
  runNative([&] {
    makeFocusWindow();
    HHOOK a = SetWindowsHookExW(WH_KEYBOARD_LL, hookA, self(), 0);
    HHOOK b = SetWindowsHookExW(WH_KEYBOARD_LL, hookB, self(), 0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(dev::installedHookCount(), 2u);
    g_consumeUp = true;
    dev::injectKey(VK_UP, false);
    dev::injectKey(VK_LEFT, false);
    // Nothing runs until this thread takes messages.
    EXPECT_TRUE(g_calls.empty());
    std::vector<std::string> keys = queuedKeys();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B38d", "A38d", "B37d", "A37d"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"37d"}));  // Up was consumed by A
    UnhookWindowsHookEx(b);
    UnhookWindowsHookEx(a);
    return 0;
  });
  auto keys = eventsNamed("key");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0]["passed"], false);
  EXPECT_EQ(keys[1]["passed"], true);
  EXPECT_EQ(keys[1]["class"], "keysink");
  auto hooks = eventsNamed("hook");
  ASSERT_EQ(hooks.size(), 4u);
  EXPECT_EQ(hooks[0]["installed"], true);
  EXPECT_EQ(hooks[3]["installed"], false);
}

TEST_F(InputTest, WithoutHooksKeysReachTheFocusWindowAtOnce) {
  runNative([&] {
    makeFocusWindow();
    dev::injectKey(VK_RETURN, false);
    dev::injectKey(VK_RETURN, true);
    EXPECT_EQ(queuedKeys(), (std::vector<std::string>{"13d", "13u"}));
    return 0;
  });
}

TEST_F(InputTest, FaultsLeaveTheChainAsItWas) {
  runNative([&] {
    d().faults["SetWindowsHookExW"].calls = {1};
    d().faults["UnhookWindowsHookEx"].calls = {1};
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, hookA, self(), 0), nullptr);
    EXPECT_EQ(dev::installedHookCount(), 0u);
    HHOOK a = SetWindowsHookExW(WH_KEYBOARD_LL, hookA, self(), 0);
    EXPECT_NE(a, nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(a));
    EXPECT_EQ(dev::installedHookCount(), 1u);
    EXPECT_TRUE(UnhookWindowsHookEx(a));
    EXPECT_FALSE(UnhookWindowsHookEx(a));  // already gone
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
    // Only global low-level keyboard hooks exist here.
    EXPECT_EQ(SetWindowsHookExW(2, hookA, self(), 0), nullptr);
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, hookA, nullptr, 7), nullptr);
    return 0;
  });
  EXPECT_EQ(eventsNamed("hook").size(), 2u);  // one install, one removal
}

TEST_F(InputTest, PowerOffKeySuspendsAfterTheHooksHadIt) {
  runNative([&] {
    SetWindowsHookExW(WH_KEYBOARD_LL, hookB, self(), 0);
    keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
    keybd_event(VK_OFF, 0, KEYEVENTF_SILENT | KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(eventsNamed("suspend").empty());
    queuedKeys();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B223d", "B223u"}));
    return 0;
  });
  auto keybd = eventsNamed("keybd");
  ASSERT_EQ(keybd.size(), 2u);
  EXPECT_EQ(keybd[0]["vk"], 0xDF);
  EXPECT_EQ(keybd[0]["flags"], 4);
  EXPECT_EQ(keybd[1]["flags"], 6);
  EXPECT_EQ(eventsNamed("suspend").size(), 1u);
}

TEST_F(InputTest, AReleaseWithoutAPressDoesNotSuspend) {
  runNative([&] {
    keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP, 0);
    return 0;
  });
  EXPECT_TRUE(eventsNamed("suspend").empty());
}

TEST_F(InputTest, PowerStatusReportsTheLineAsSet) {
  SYSTEM_POWER_STATUS_EX2 status{};
  EXPECT_EQ(sizeof status, 56u);
  EXPECT_EQ(GetSystemPowerStatusEx2(&status, sizeof status, TRUE), 56u);
  EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
  for (BYTE line : {BYTE{1}, BYTE{255}, BYTE{2}}) {
    dev::setAcLineStatus(line);
    GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
    EXPECT_EQ(status.ACLineStatus, line);
  }
  // A failing call leaves the record as it was.
  status.ACLineStatus = 77;
  d().faults["GetSystemPowerStatusEx2"].calls = {1};
  EXPECT_EQ(GetSystemPowerStatusEx2(&status, sizeof status, TRUE), 0u);
  EXPECT_EQ(status.ACLineStatus, 77);
}

TEST_F(InputTest, SoundsAreEvents) {
  EXPECT_TRUE(PlaySoundW(u"\\Windows\\Infbeg.wav", nullptr, SND_ASYNC));
  EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
  auto sounds = eventsNamed("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["path"], "\\Windows\\Infbeg.wav");
}

// A hooking thread that does not take messages does not hold a key back:
// after the hook time-out the key goes on without that hook, and the late
// thread never sees it.
TEST_F(InputTest, AKeyPassesAHookWhoseThreadSleepsAfterTheTimeOut) {
  runNative([&] {
    makeFocusWindow();
    SetWindowsHookExW(WH_KEYBOARD_LL, hookA, self(), 0);
    g_consumeUp = true;  // it would consume the key if it got it
    d().schedule(d().now() + 100, 0, "key", [] { dev::injectKey(VK_UP, false); });
    Sleep(1000);
    EXPECT_EQ(queuedKeys(), (std::vector<std::string>{"38d"}));
    EXPECT_TRUE(g_calls.empty());
    // A thread that takes messages in time still gets its keys.
    dev::injectKey(VK_UP, true);
    queuedKeys();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A38u"}));
    return 0;
  });
  auto timeouts = eventsNamed("hookTimeout");
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(timeouts[0]["t"], (100 + dev::HOOK_TIMEOUT_MS) / 1000.0);
  EXPECT_EQ(timeouts[0]["vk"], VK_UP);
  auto keys = eventsNamed("key");
  ASSERT_EQ(keys.size(), 2u);  // the press passed on at the time-out, the release through the hook
  EXPECT_EQ(keys[0]["passed"], true);
  EXPECT_EQ(keys[0]["t"], timeouts[0]["t"]);
}

// The calls record what they were given; a hook for every thread names its
// module, as the platform asks.
TEST_F(InputTest, HookAndPowerCallsRecordTheirArguments) {
  runNative([&] {
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, hookA, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOOK_NEEDS_HMOD));
    EXPECT_EQ(dev::lastHookCall().module, nullptr);
    HHOOK a = SetWindowsHookExW(WH_KEYBOARD_LL, hookA, self(), 0);
    EXPECT_NE(a, nullptr);
    dev::HookCall call = dev::lastHookCall();
    EXPECT_EQ(call.idHook, WH_KEYBOARD_LL);
    EXPECT_EQ(call.module, self());
    EXPECT_EQ(call.threadId, 0u);
    EXPECT_TRUE(call.installed);
    EXPECT_EQ(dev::hookCalls(), 2u);
    UnhookWindowsHookEx(a);
    SYSTEM_POWER_STATUS_EX2 status{};
    GetSystemPowerStatusEx2(&status, 20, FALSE);
    EXPECT_EQ(dev::lastPowerStatusCall().length, 20u);
    EXPECT_EQ(dev::lastPowerStatusCall().update, FALSE);
    EXPECT_EQ(dev::powerStatusCalls(), 1u);
    return 0;
  });
  auto hooks = eventsNamed("hook");
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0]["module"], dev::handleValue(dev::lastHookCall().module));
}

// A WAV file's length in device time: played without SND_ASYNC the call
// returns when it has ended, the caller's messages waiting meanwhile; the
// event carries the flags and the module.
TEST_F(InputTest, SynchronousSoundBlocksForItsLength) {
  // 8000 samples a second, one byte each: 12000 bytes are 1.5 s.
  std::string wav = "RIFF" + std::string(4, '\0') + "WAVE" + "fmt " + std::string("\x10\0\0\0", 4) +
                    std::string("\x01\0\x01\0", 4) + std::string("\x40\x1F\0\0", 4) +
                    std::string("\x40\x1F\0\0", 4) + std::string("\x01\0\x08\0", 4) + "data" +
                    std::string("\xE0\x2E\0\0", 4) + std::string(12000, '\x80');
  dev::writeDeviceFile(u"\\Windows\\long.wav", wav);
  runNative([&] {
    uint64_t start = d().now();
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\long.wav", nullptr, SND_SYNC));
    EXPECT_EQ(d().now() - start, 1500u);
    start = d().now();
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\long.wav", nullptr, SND_ASYNC));
    EXPECT_EQ(d().now(), start);
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\missing.wav", nullptr, SND_NODEFAULT | SND_FILENAME));
    return 0;
  });
  auto sounds = eventsNamed("sound");
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0]["flags"], "SND_SYNC");
  EXPECT_EQ(sounds[1]["flags"], "SND_ASYNC");
  EXPECT_EQ(sounds[2]["flags"], "SND_NODEFAULT|SND_FILENAME");
  EXPECT_EQ(sounds[0]["module"], nullptr);
}

