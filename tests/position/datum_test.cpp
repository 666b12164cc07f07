// datum_test.cpp - the host's datum flag as read from its registry value,
// and the conversion of the current position to the Tokyo datum.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "app/app_state.h"
#include "device_fixture.h"
#include "kernel/registry.h"
#include "position/datum.h"

namespace {

constexpr const char16_t* HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";

class DatumTest : public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    resetAppState();
  }
};

TEST_F(DatumTest, flagIsTheLowWordOfWhatTheValueHolds) {
  struct Case {
    const char* what;
    bool dword;               // a REG_DWORD of `value`, else REG_BINARY `bytes`
    DWORD value;
    std::vector<BYTE> bytes;
    WORD flag;
  } cases[] = {
      {"dword 1", true, 1, {}, 1},
      {"dword 0", true, 0, {}, 0},
      {"dword 2", true, 2, {}, 2},
      {"dword with 1 in the low word", true, 0x00020001, {}, 1},
      {"two bytes of another type", false, 0, {1, 0}, 1},
      {"one byte", false, 0, {1}, 0},
      {"no bytes", false, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeDevice();
    if (c.dword) dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", c.value);
    else dev::registrySetBinary(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", c.bytes);
    EXPECT_EQ(readDatumFlag(), c.flag);
  }
}

TEST_F(DatumTest, unreadableFlagIsZero) {
  EXPECT_EQ(readDatumFlag(), 0);  // no host key
  dev::registrySetString(HKEY_CURRENT_USER, HOST_KEY, u"MNAMV8", u"\\Map\\x");
  EXPECT_EQ(readDatumFlag(), 0);  // no value
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  d().faults["RegOpenKeyExW"].calls = {1};
  EXPECT_EQ(readDatumFlag(), 0);
  d().faults["RegQueryValueExW"].calls = {1};
  EXPECT_EQ(readDatumFlag(), 0);
  EXPECT_EQ(readDatumFlag(), 1);
  // 256 bytes do not fit the 255 offered: nothing is copied.
  std::vector<BYTE> big(256, 1);
  dev::registrySetBinary(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", big);
  EXPECT_EQ(readDatumFlag(), 0);
}

TEST_F(DatumTest, convertsToTheTokyoDatumTruncatingTowardZero) {
  struct Case {
    LONG lon, lat, tokyoLon, tokyoLat;
  } cases[] = {
      // lat 127988337.779..., lon 503011520.06...
      {503000000, 128000000, 503011520, 127988337},
      // lat -16567.18..., lon -37147.68...: toward zero, not down
      {-1000, 0, -37147, -16567},
      // out of range: clamped to the ends of the 32-bit range
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lon);
    AppState.currentLon = c.lon;
    AppState.currentLat = c.lat;
    convertToTokyoDatum();
    EXPECT_EQ(AppState.currentLon, c.tokyoLon);
    EXPECT_EQ(AppState.currentLat, c.tokyoLat);
  }
}

}  // namespace
