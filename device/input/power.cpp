// power.cpp - the device's power status: the external power line as the
// runner sets it, reported through GetSystemPowerStatusEx2.
//
// The battery parts of the record are those of a main battery in good
// health; only the AC line status changes during a run. Injected fault:
// GetSystemPowerStatusEx2 gives 0 and leaves the record untouched.
#include <ce_only.h>

#include <algorithm>
#include <cstring>

#include "core/device.h"
#include "input/input.h"

namespace dev {

namespace {

struct PowerState {
  BYTE acLine = AC_LINE_OFFLINE;
  PowerStatusCall last;
  uint64_t calls = 0;
};

PowerState& state() { return device().state<PowerState>(); }

constexpr BYTE BATTERY_FLAG_HIGH_VALUE = 0x01;
constexpr BYTE BATTERY_FLAG_UNKNOWN_VALUE = 0xFF;
constexpr BYTE BATTERY_PERCENT_UNKNOWN = 0xFF;
constexpr DWORD BATTERY_TIME_UNKNOWN = 0xFFFFFFFFu;
constexpr BYTE BATTERY_CHEMISTRY_LION = 0x04;

}  // namespace

void setAcLineStatus(BYTE status) { state().acLine = status; }

BYTE acLineStatus() { return state().acLine; }

PowerStatusCall lastPowerStatusCall() { return state().last; }
uint64_t powerStatusCalls() { return state().calls; }

}  // namespace dev

using namespace dev;

DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL update) {
  // The update flag asks for fresh values instead of the last cached ones;
  // this device's values are always fresh, so it only is recorded.
  ++state().calls;
  state().last = PowerStatusCall{length, update};
  if (!status || length == 0 || device().shouldFail("GetSystemPowerStatusEx2")) return 0;
  SYSTEM_POWER_STATUS_EX2 now{};
  now.ACLineStatus = state().acLine;
  now.BatteryFlag = BATTERY_FLAG_HIGH_VALUE;
  now.BatteryLifePercent = 100;
  now.BatteryLifeTime = BATTERY_TIME_UNKNOWN;
  now.BatteryFullLifeTime = BATTERY_TIME_UNKNOWN;
  now.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN_VALUE;
  now.BackupBatteryLifePercent = BATTERY_PERCENT_UNKNOWN;
  now.BackupBatteryLifeTime = BATTERY_TIME_UNKNOWN;
  now.BackupBatteryFullLifeTime = BATTERY_TIME_UNKNOWN;
  now.BatteryVoltage = 4000;
  now.BatteryChemistry = BATTERY_CHEMISTRY_LION;
  // A short buffer gets the record's first bytes, as much as fits.
  DWORD copied = std::min<DWORD>(length, sizeof now);
  std::memcpy(status, &now, copied);
  return copied;
}
