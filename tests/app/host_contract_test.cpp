// host_contract_test.cpp - the tool's own knowledge of the host
// (src/host/host_ids.h, with the ClearType key, the scale's threshold and
// the exit command the world uses) against the contract that the stand-in
// hosts, the runner and the Wine driver build with
// (device/programs/host/host_contract.h): each value the same, and the
// command lines the tool writes read back by the hosts' own parser.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/device.h"
#include "host/host_ids.h"
#include "programs/host/host_colours.h"
#include "programs/host/host_command_line.h"
#include "programs/host/host_contract.h"
#include "wtext.h"

namespace {

namespace hc = hostcontract;

static_assert(HOST_VERSION_FIRST == hc::VERSION_FIRST && HOST_VERSION_LAST == hc::VERSION_LAST);
static_assert(HOST_EDITION_SIZE_LIMIT == hc::SMALL_EDITION_MAX_BYTES);
static_assert(HOST_CMD_LEFT_EDITION1 == hc::CMD_LEFT_EDITION1 && HOST_CMD_LEFT_OTHER == hc::CMD_LEFT_OTHER);
static_assert(HOST_CMD_RIGHT_EDITION1 == hc::CMD_RIGHT_EDITION1 && HOST_CMD_RIGHT_OTHER == hc::CMD_RIGHT_OTHER);
static_assert(HOST_KNOB_WHITE == hostcolours::KNOB_WHITE && HOST_KNOB_WHITE_565 == hostcolours::KNOB_WHITE_565);
static_assert(HOST_INDICATOR_ORANGE == hostcolours::INDICATOR_LIT);
static_assert((hostcolours::INDICATOR_LIT & HOST_KNOB_WHITE_565) == HOST_INDICATOR_ORANGE_565);
static_assert(SCALE_WIDTH_THRESHOLD == hc::SCALE2_WIDTH);

std::u16string format(const WCHAR* f, ...) {
  va_list args;
  va_start(args, f);
  std::u16string out = wtext::formatWide(f, args, 0);
  va_end(args);
  return out;
}

TEST(HostContract, ToolsIdentifiersAreTheContracts) {
  struct Row {
    const char* what;
    std::u16string tool;
    const WCHAR* contract;
  };
  const Row rows[] = {
      {"main class", HOST_MAIN_CLASS, hc::MAIN_CLASS},
      {"zoom bar class", HOST_ZOOM_CLASS, hc::ZOOM_CLASS},
      {"status class", HOST_STATUS_CLASS, hc::STATUS_CLASS},
      {"registry key", HOST_REGISTRY_KEY, hc::REGISTRY_KEY},
      {"map value", format(HOST_MAP_VALUE_FORMAT, HOST_VALUE_NUMBER), hc::MAP_VALUE},
      {"datum value", HOST_DATUM_VALUE, hc::DATUM_VALUE},
      {"destination latitude", format(HOST_DEST_LAT_FORMAT, HOST_VALUE_NUMBER), hc::DEST_LAT_VALUE},
      {"destination longitude", format(HOST_DEST_LON_FORMAT, HOST_VALUE_NUMBER), hc::DEST_LON_VALUE},
      {"ClearType key", CLEARTYPE_KEY, hc::CLEARTYPE_REGISTRY_KEY},
      {"default executable", format(HOST_MAIN_EXE_FORMAT, 10), hc::DEFAULT_EXE},
  };
  for (const Row& r : rows) EXPECT_EQ(r.tool, std::u16string(r.contract)) << r.what;
  // The key the driver clears holds the host's key.
  EXPECT_EQ(std::u16string(hc::REGISTRY_KEY).rfind(hc::REGISTRY_ROOT_KEY, 0), 0u);
}

// Every executable the tool looks for is one the runner and the driver
// take for the host, on the main store and on a card.
TEST(HostContract, ToolsExecutablesAreHostFileNames) {
  for (int version = HOST_VERSION_FIRST; version <= HOST_VERSION_LAST; ++version) {
    for (const std::u16string& path :
         {format(HOST_MAIN_EXE_FORMAT, version), format(HOST_CARD_EXE_FORMAT, u"Storage Card", version)}) {
      std::u16string name = path.substr(path.rfind(u'\\') + 1);
      EXPECT_TRUE(hc::isHostFileName(name.c_str(), name.size())) << dev::utf8(path);
      EXPECT_EQ(hc::hostFileVersion(name.c_str(), name.size()), static_cast<unsigned long long>(version));
    }
  }
}

TEST(HostContract, HostsReadTheCommandLinesTheToolWrites) {
  hc::CommandLine<std::u16string> point =
      hc::parseCommandLine(format(HOST_COMMAND_POINT_FORMAT, u"\\My Documents\\a b.rcm", 503999999, -128000000));
  EXPECT_EQ(point.file, u"\\My Documents\\a b.rcm");
  EXPECT_EQ(point.lon, 503999999);
  EXPECT_EQ(point.lat, -128000000);
  EXPECT_EQ(point.angle, 0);
  hc::CommandLine<std::u16string> file = hc::parseCommandLine(format(HOST_COMMAND_FILE_FORMAT, u"\\a.rcm"));
  EXPECT_EQ(file.file, u"\\a.rcm");
  EXPECT_FALSE(file.lon || file.lat || file.angle);
}

}  // namespace
