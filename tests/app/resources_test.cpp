// resources_test.cpp - the tool's resource script as the device reads it
// (menu 102 with its texts, ids, separators and check marks; menu bar 102;
// the string table; icon 103 and the high-resolution marker), and the
// icon file it names: one 32 x 32 and one 16 x 16 image of 16 colours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "controls/resources.h"
#include "core/device.h"
#include "resources/resource.h"
#include "run/tool_program.h"

namespace {

// For a separator only the null text counts; id and checked are not compared.
struct ItemRow {
  UINT id;
  const char* text;  // null for a separator
  bool checked;
};

TEST(ToolResources, MenuHasTheCommandsTextsAndCheckMarks) {
  dev::ResourceTable table = dev::parseResourceScript(sim::toolResourceScript(), {});
  ASSERT_EQ(table.menus.count(IDR_MENU), 1u);
  const std::vector<dev::MenuItem>& top = table.menus.at(IDR_MENU).items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, IDM_START_HOST);
  EXPECT_EQ(dev::utf8(top[0].text), "  Vontra  ");
  EXPECT_FALSE(top[0].popup);
  ASSERT_TRUE(top[1].popup);
  EXPECT_EQ(dev::utf8(top[1].text), "  メニュー  ");

  // Rows stand in menu order and are matched by index. The alarm, key and power options start
  // checked, in step with their state fields, which are 1 until toggled.
  const ItemRow expected[] = {
      {IDM_OPEN, "開く", false},
      {0, nullptr, false},
      {IDM_SEARCH_APP, "ヴォントラSearchを起動する", false},
      {IDM_ALARM_SOUND, "接近アラームを鳴らす", true},
      {IDM_TRACK_LOG, "軌跡ログを保存する", false},
      {IDM_KEY_OPTION, "キーオプション", true},
      {IDM_POWER_OPTION, "外部電源オプション", true},
      {0, nullptr, false},
      {IDM_MANUAL, "説明書", false},
      {IDM_EXIT, "バージョン・終了", false},
  };
  const std::vector<dev::MenuItem>& items = top[1].items;
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(items[i].separator, expected[i].text == nullptr);
    if (!expected[i].text) continue;
    EXPECT_EQ(items[i].id, expected[i].id);
    EXPECT_EQ(dev::utf8(items[i].text), expected[i].text);
    EXPECT_EQ(items[i].checked, expected[i].checked);
    // The script itself greys nothing, not even the search item; the tool greys that one at run
    // time when its program is absent.
    EXPECT_FALSE(items[i].grayed);
  }
}

TEST(ToolResources, MenuBarStringsIconAndHighResolutionMarker) {
  dev::ResourceTable table = dev::parseResourceScript(sim::toolResourceScript(), {});
  ASSERT_EQ(table.menuBars.count(IDR_MENU), 1u);
  const dev::MenuBarResource& bar = table.menuBars.at(IDR_MENU);
  EXPECT_EQ(bar.menuId, static_cast<UINT>(IDR_MENU));
  ASSERT_EQ(bar.buttons.size(), 2u);
  const int NONE = -2, ENABLED = 0x04, DROPDOWN = 0x08, AUTOSIZE = 0x10;
  EXPECT_EQ(bar.buttons[0].image, NONE);
  EXPECT_EQ(bar.buttons[0].command, static_cast<UINT>(IDM_START_HOST));
  EXPECT_EQ(bar.buttons[0].state, ENABLED);
  EXPECT_EQ(bar.buttons[0].style, AUTOSIZE);
  EXPECT_EQ(bar.buttons[0].stringId, static_cast<UINT>(IDS_VONTRA_BUTTON));
  EXPECT_EQ(bar.buttons[0].subMenu, -1);
  EXPECT_EQ(bar.buttons[1].image, NONE);
  EXPECT_EQ(bar.buttons[1].command, static_cast<UINT>(IDM_MENU_BUTTON));
  EXPECT_EQ(bar.buttons[1].state, ENABLED);
  EXPECT_EQ(bar.buttons[1].style, DROPDOWN | AUTOSIZE);
  EXPECT_EQ(bar.buttons[1].stringId, static_cast<UINT>(IDS_MENU_BUTTON));
  // Index 1 is the popup of menu IDR_MENU, the second top-level item checked in the test above;
  // the first button has -1 because it opens no submenu.
  EXPECT_EQ(bar.buttons[1].subMenu, 1);

  EXPECT_EQ(dev::utf8(table.strings.at(IDS_MENU_BUTTON)), "  メニュー  ");
  EXPECT_EQ(dev::utf8(table.strings.at(IDS_VONTRA_BUTTON)), "  Vontra  ");

  const dev::RawResource* marker = table.findRaw("CEUX", "HI_RES_AWARE");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->values, std::vector<int64_t>{1});
  const dev::RawResource* icon = table.findRaw("ICON", std::to_string(IDI_APP_ICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->file, "vtalarm.ico");
}

// Reads two bytes, low byte first. Without the unsigned casts a byte of 0x80 or more could turn
// negative, and its sign bits would overwrite the other byte. Nothing checks the range, so at + 1
// must lie inside b.
uint16_t word(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// Low word first, so the bytes 28 00 00 00 give 40. The cast comes before the shift because a
// 16-bit value is promoted to int, where a set high bit shifted by 16 would overflow.
uint32_t dword(const std::string& b, size_t at) { return word(b, at) | static_cast<uint32_t>(word(b, at + 2)) << 16; }

TEST(ToolResources, IconHoldsA32And16PixelImageOf16Colours) {
  std::ifstream in(std::string(VTA_SOURCE_DIR) + "/src/resources/vtalarm.ico", std::ios::binary);
  // The parentheses around the first iterator stop the line from being parsed as a function
  // declaration. A file that cannot be opened gives an empty string, which the size check below
  // catches.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 6u + 2 * 16);
  EXPECT_EQ(word(bytes, 0), 0);
  EXPECT_EQ(word(bytes, 2), 1) << "an icon";
  ASSERT_EQ(word(bytes, 4), 2) << "two images";
  const int sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    // A 6-byte header comes before the 16-byte entries, so they start at 6 and 22.
    size_t entry = 6 + 16 * static_cast<size_t>(i);
    EXPECT_EQ(static_cast<unsigned char>(bytes[entry]), sizes[i]);
    EXPECT_EQ(static_cast<unsigned char>(bytes[entry + 1]), sizes[i]);
    EXPECT_EQ(static_cast<unsigned char>(bytes[entry + 2]), 16) << "colours";
    EXPECT_EQ(word(bytes, entry + 6), 4) << "bits per pixel";
    uint32_t length = dword(bytes, entry + 8), offset = dword(bytes, entry + 12);
    ASSERT_LE(static_cast<size_t>(offset) + length, bytes.size());
    // The image: a bitmap header of its size, twice its height (colours and
    // mask), 4 bits per pixel.
    EXPECT_EQ(dword(bytes, offset), 40u);
    EXPECT_EQ(dword(bytes, offset + 4), static_cast<uint32_t>(sizes[i]));
    EXPECT_EQ(dword(bytes, offset + 8), static_cast<uint32_t>(2 * sizes[i]));
    EXPECT_EQ(word(bytes, offset + 14), 4);
    // Rows are padded to four bytes. At 4 bits a pixel, 32 pixels take 16 bytes and 16 take 8; the
    // 1-bit mask takes 4 and 2, and the 2 is padded to 4.
    uint32_t rowBytes = (static_cast<uint32_t>(sizes[i]) / 2 + 3) / 4 * 4;
    uint32_t maskRow = (static_cast<uint32_t>(sizes[i]) / 8 + 3) / 4 * 4;
    // Header, 16 palette entries of 4 bytes, then colours and mask: 40 + 64 + (16 + 4) * 32 = 744
    // bytes for the large image, 40 + 64 + (8 + 4) * 16 = 296 for the small one.
    EXPECT_EQ(length, 40 + 16 * 4 + (rowBytes + maskRow) * static_cast<uint32_t>(sizes[i]));
  }
}

}  // namespace
