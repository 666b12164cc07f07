// controls_test.cpp - the resource script parser, LoadStringW on a
// program's resources, and the STATIC class with its `label` events.
#include <gtest/gtest.h>

#include <fstream>

#include "controls/controls.h"
#include "controls/resources.h"
#include "controls_support.h"
#include "device_fixture.h"
#include "gdi/screen.h"
#include "gdi/text.h"

using testsupport::DeviceFixture;

namespace {

// Checks the resource script parser on its own, then the calls and the control that use its
// tables. The parser tests turn script text into a ResourceTable and compare menus, bar buttons,
// strings and raw resources, or the line and wording of a ResourceError. The later tests run a
// native program on a device: LoadStringW and LoadIconW read the table given to that program, and
// STATIC controls are judged by their "label" events and by the pixels they paint.
const char* const SMALL_SCRIPT = R"rc(// A small script in the shape of the tool's.
#include "ids.h"
#include <windows.h>
#pragma code_page(65001)
#define IDS_EXTRA (IDS_FIRST + 1)
#ifdef APSTUDIO_INVOKED
this text is never read
#else
LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT
#endif

IDR_MENU MENU DISCARDABLE
BEGIN
    MENUITEM "  Top  ", IDM_TOP
    POPUP "  メニュー  "
    BEGIN
        MENUITEM "開く",                     IDM_OPEN
        MENUITEM SEPARATOR
        MENUITEM "鳴らす", IDM_SOUND, CHECKED
        MENUITEM "Off", 40020, GRAYED CHECKED
    END
END

IDR_MENU RCDATA
BEGIN
    IDR_MENU, 2,
    I_IMAGENONE, IDM_TOP, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, IDS_FIRST, 0, NOMENU,
    I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, IDS_EXTRA, 0, 1,
END

STRINGTABLE
BEGIN
    IDS_FIRST   "  Top  "
    IDS_EXTRA,  L"say ""hi""\n" "joined"
END

103 ICON "app.ico"   /* the program icon */
HI_RES_AWARE CEUX {1}
)rc";

class ResourceScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header mixes what the parser must cope with: an include guard, a comment after a value,
    // a hexadecimal number (0x9C47 is 40007) and a C declaration that is to be passed over.
    std::ofstream(dir.path() / "ids.h") << "#ifndef IDS_H\n#define IDS_H\n#define IDR_MENU 102 // menu\n"
                                           "#define IDM_TOP 40004\n#define IDM_OPEN 0x9C47\n#define IDM_SOUND 40010\n"
                                           "#define IDS_FIRST 40002\nint notRead(void);\n#endif\n";
  }
  testsupport::TempDir dir;
};

TEST_F(ResourceScriptTest, ReadsMenusMenuBarStringsAndCustomResources) {
  // Quoted includes are looked up in dir. No windows.h exists there, yet the angle-bracket include
  // raises no error, and names such as TBSTATE_ENABLED are still known.
  dev::ResourceTable t = dev::parseResourceScript(SMALL_SCRIPT, dir.path());
  ASSERT_EQ(t.menus.count(102), 1u);
  const auto& top = t.menus.at(102).items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, 40004u);
  EXPECT_EQ(top[0].text, u"  Top  ");
  ASSERT_TRUE(top[1].popup);
  EXPECT_EQ(top[1].text, u"  メニュー  ");
  const auto& items = top[1].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, 40007u);
  EXPECT_EQ(items[0].text, u"開く");
  EXPECT_TRUE(items[1].separator);
  EXPECT_TRUE(items[2].checked);
  EXPECT_FALSE(items[2].grayed);
  // GRAYED and CHECKED stand side by side in the script without a comma, and both must count.
  EXPECT_TRUE(items[3].checked && items[3].grayed);

  ASSERT_EQ(t.menuBars.count(102), 1u);
  const dev::MenuBarResource& bar = t.menuBars.at(102);
  EXPECT_EQ(bar.menuId, 102u);
  ASSERT_EQ(bar.buttons.size(), 2u);
  // I_IMAGENONE is -2 and NOMENU reads as -1, so these fields must be signed.
  EXPECT_EQ(bar.buttons[0].image, -2);
  EXPECT_EQ(bar.buttons[0].command, 40004u);
  EXPECT_EQ(bar.buttons[0].state, 0x04);
  EXPECT_EQ(bar.buttons[0].style, 0x10);
  EXPECT_EQ(bar.buttons[0].stringId, 40002u);
  EXPECT_EQ(bar.buttons[0].subMenu, -1);
  // The script's expression is evaluated: TBSTYLE_DROPDOWN 0x08 and TBSTYLE_AUTOSIZE 0x10 give
  // 0x18.
  EXPECT_EQ(bar.buttons[1].style, 0x18);
  EXPECT_EQ(bar.buttons[1].stringId, 40003u);
  EXPECT_EQ(bar.buttons[1].subMenu, 1);

  EXPECT_EQ(t.strings.at(40002), u"  Top  ");
  // The doubled quotes become one, \n becomes a line feed, and the neighbouring literal is joined
  // on. The script puts a comma after this id and none after IDS_FIRST, so the comma is optional.
  EXPECT_EQ(t.strings.at(40003), u"say \"hi\"\njoined");
  // Raw resources are found by type and then name, both as text, even where the script gives a
  // number such as 103. A braced body fills values, a file name fills file.
  const dev::RawResource* hiRes = t.findRaw("CEUX", "HI_RES_AWARE");
  ASSERT_NE(hiRes, nullptr);
  EXPECT_EQ(hiRes->values, std::vector<int64_t>{1});
  const dev::RawResource* icon = t.findRaw("ICON", "103");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->file, "app.ico");
  // IDS_EXTRA is defined as (IDS_FIRST + 1), so 40002 + 1; defines stay readable in the table
  // after parsing.
  EXPECT_EQ(t.symbols.at("IDS_EXTRA"), 40003);
}

// The third argument defines symbols before parsing, so IDS_A resolves to 7 though no include
// defines it.
TEST_F(ResourceScriptTest, ExtraSymbolsStandInForAMissingHeader) {
  dev::ResourceTable t = dev::parseResourceScript("STRINGTABLE\nBEGIN\n IDS_A \"a\"\nEND\n", dir.path(), {{"IDS_A", 7}});
  EXPECT_EQ(t.strings.at(7), u"a");
}

TEST_F(ResourceScriptTest, ErrorsNameTheirLine) {
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"\nSTRINGTABLE\nBEGIN\n  IDS_NOPE \"x\"\nEND\n", 4, "unknown symbol IDS_NOPE"},
      {"#include \"missing.h\"\n", 1, "cannot open included file missing.h"},
      {"STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", 3, "unterminated string"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\"\nEND\n", 4, "command number expected"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 70000\nEND\n", 3, "out of range"},
      {"\n\n1 DIALOG 0, 0, 10, 10\n", 3, "DIALOG resources are not supported"},
      {"#pragma code_page(932)\n", 1, "65001"},
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", 4, "defined twice"},
      {"\n#endif\n", 2, "#endif without #if"},
      {"#if 1\n1 CEUX { 1 }\n", 2, "#if without #endif"},
      {"5 SHMENUBAR\nBEGIN\n 102, 1, 0, 1\nEND\n", 1, "seven numbers per button"},
      {"5 SHMENUBAR\nBEGIN\n 102, 0\nEND\n", 1, "does not define"},
      {"1 MENU\nBEGIN\n", 2, "unexpected end"},
      {"1 CEUX { 1 2 }\n", 1, "',' expected"},
      {"1 CEUX { 1 / 0 }\n", 1, "division by zero"},
      {"1 CEUX { 99999999999999999999 }\n", 1, "too large"},
      {"#bogus\n", 1, "unknown directive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      dev::parseResourceScript(c.script, dir.path());
      // Reached only if the parser accepts the script; without it a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const dev::ResourceError& e) {
      EXPECT_EQ(e.line, c.line) << e.what();
      // Only a part of the message is compared, so the rest of its wording may change.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(ResourceScriptTest, ErrorsInAnIncludedFileNameIt) {
  std::ofstream(dir.path() / "bad.rc2") << "\n\n1 MENU BEGIN MENUITEM\n";
  try {
    dev::parseResourceScript("// first\n#include \"bad.rc2\"\n", dir.path());
    ADD_FAILURE() << "no error";
  } catch (const dev::ResourceError& e) {
    EXPECT_EQ(e.line, 2);
    EXPECT_NE(std::string(e.what()).find("in bad.rc2: line 3"), std::string::npos) << e.what();
  }
}

// The tool's own script, once it is written.
TEST(ToolResourceScript, HoldsTheMenuTheMenuBarAndTheStrings) {
  // The environment variable goes before the directory compiled in, so a built test can be pointed
  // at another source tree.
  const char* source = std::getenv("VTA_SOURCE_DIR");
  std::filesystem::path script = std::filesystem::path(source ? source : VTA_SOURCE_DIR) / "src/resources/vtalarm.rc";
  if (!std::filesystem::exists(script)) GTEST_SKIP() << "no " << script;
  const dev::ResourceTable* t = dev::loadResourceFile(script);
  ASSERT_NE(t, nullptr);
  const auto& top = t->menus.at(102).items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, 40004u);
  EXPECT_EQ(top[0].text, u"  Vontra  ");
  EXPECT_EQ(top[1].text, u"  メニュー  ");
  std::vector<std::pair<UINT, bool>> items;  // (id, checked); separators as 0
  // A separator is entered as 0 whatever id it holds, so the list below fixes the order of the
  // entries and their first check marks.
  for (const dev::MenuItem& i : top[1].items) items.emplace_back(i.separator ? 0 : i.id, i.checked);
  EXPECT_EQ(items, (std::vector<std::pair<UINT, bool>>{{40007, false},
                                                       {0, false},
                                                       {40009, false},
                                                       {40010, true},
                                                       {40011, false},
                                                       {40013, true},
                                                       {40016, true},
                                                       {0, false},
                                                       {40018, false},
                                                       {40008, false}}));
  EXPECT_EQ(top[1].items[0].text, u"開く");
  // Separators count as entries, so the last of the ten is at index 9.
  EXPECT_EQ(top[1].items[9].text, u"バージョン・終了");
  const dev::MenuBarResource& bar = t->menuBars.at(102);
  ASSERT_EQ(bar.buttons.size(), 2u);
  EXPECT_EQ(bar.buttons[0].command, 40004u);
  // The string ids run against the order of the buttons: the first button uses 40003 and the
  // second 40002.
  EXPECT_EQ(bar.buttons[0].stringId, 40003u);
  EXPECT_EQ(bar.buttons[0].subMenu, -1);
  EXPECT_EQ(bar.buttons[1].command, 40001u);
  EXPECT_EQ(bar.buttons[1].style, 0x18);
  EXPECT_EQ(bar.buttons[1].stringId, 40002u);
  EXPECT_EQ(bar.buttons[1].subMenu, 1);
  EXPECT_EQ(t->strings.at(40002), u"  メニュー  ");
  EXPECT_EQ(t->strings.at(40003), u"  Vontra  ");
  const dev::RawResource* hiRes = t->findRaw("CEUX", "HI_RES_AWARE");
  ASSERT_NE(hiRes, nullptr);
  EXPECT_EQ(hiRes->values, std::vector<int64_t>{1});
  EXPECT_NE(t->findRaw("ICON", "103"), nullptr);
}

class ResourceCallsTest : public DeviceFixture {};

TEST_F(ResourceCallsTest, LoadStringCopiesWithinTheBufferFromTheProgramsTable) {
  // Static because the program keeps only the pointer, and because the lambda below captures
  // nothing.
  static const dev::ResourceTable* table =
      dev::loadResourceScript("STRINGTABLE\nBEGIN\n 40002 \"  メニュー  \"\nEND\n1 ICON \"a.ico\"\n", ".");
  runNative([] {
    controlstest::giveResources(table);
    HINSTANCE self = dev::device().currentProcess().instance;
    WCHAR buffer[16];
    // Two spaces, four characters and two spaces make 8; the terminator is not counted.
    EXPECT_EQ(LoadStringW(self, 40002, buffer, 16), 8);
    EXPECT_EQ(std::u16string(buffer), u"  メニュー  ");
    EXPECT_EQ(LoadStringW(self, 40002, buffer, 4), 3);  // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buffer), u"  メ");
    // A mark that must be gone after the call: a missing string returns 0 and also empties the
    // buffer.
    buffer[0] = u'x';
    EXPECT_EQ(LoadStringW(self, 1, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0);
    const WCHAR* direct = nullptr;
    // With a size of 0, LoadStringW stores a pointer to the resource's own text in the buffer
    // argument instead of copying. Such text need not be terminated, so the next line takes its
    // length from the result, 8.
    EXPECT_EQ(LoadStringW(self, 40002, reinterpret_cast<LPWSTR>(&direct), 0), 8);
    EXPECT_EQ(std::u16string(direct, 8), u"  メニュー  ");
    EXPECT_NE(LoadIconW(self, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(2)), nullptr);
    return 0;
  });
}

class StaticTest : public DeviceFixture {};

TEST_F(StaticTest, LabelEventsAtCreationAndOnEveryChangeOfText) {
  // Controls with a name here are logged under it, others under their number. That is why the
  // control is compared as Json: "coord" is a string and 77 a number.
  dev::setLabelNames({{1032, "coord"}});
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND coord = CreateWindowExW(0, u"STATIC", u"*,*", WS_CHILD | WS_VISIBLE | SS_RIGHT, 80, 45, 150, 20, main,
                                 reinterpret_cast<HMENU>(1032), nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"STATIC", u"-", WS_CHILD | WS_VISIBLE, 5, 10, 230, 30, main,
                                 reinterpret_cast<HMENU>(77), nullptr, nullptr);
    EXPECT_TRUE(SetWindowTextW(coord, u"******,******"));
    SetWindowTextW(coord, u"******,******");  // the same text: no change
    SetWindowTextW(other, u"\\My Documents\\a.rcm");
    WCHAR text[32];
    // Six stars, a comma and six stars make 13.
    EXPECT_EQ(GetWindowTextW(coord, text, 32), 13);
    EXPECT_EQ(dev::staticText(coord), u"******,******");
    return 0;
  });
  std::vector<std::pair<dev::Json, std::string>> got;
  for (const dev::Json& e : eventsNamed("label")) got.emplace_back(e["control"], e["text"].get<std::string>());
  // Two creations and two real changes give four events, in the order of the calls; setting the
  // same text again adds none.
  EXPECT_EQ(got, (std::vector<std::pair<dev::Json, std::string>>{{"coord", "*,*"},
                                                                  {77, "-"},
                                                                  {"coord", "******,******"},
                                                                  {77, "\\My Documents\\a.rcm"}}));
}

// Black text on white, placed by the alignment style.
TEST_F(StaticTest, PaintsItsTextByAlignment) {
  struct Case {
    DWORD style;
    bool inkLeft;
    bool inkRight;
  };
  for (Case c : {Case{SS_LEFT, true, false}, Case{SS_RIGHT, false, true}, Case{SS_CENTER, false, false}}) {
    SCOPED_TRACE(c.style);
    makeDevice();
    runNative([&] {
      HWND main = controlstest::makeMainWindow();
      // Fills the screen with green first, so that white found later under the label must come
      // from the label's own painting.
      dev::clearScreen(0x00FF00);
      HWND label = CreateWindowExW(0, u"STATIC", u"12", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 200, 20, main,
                                   nullptr, nullptr, nullptr);
      controlstest::pumpFor(main, 10);
      RECT r = dev::clientScreenRect(label);
      // Tells whether a strip of columns holds a pure black pixel over the label's height. Blended
      // edge pixels do not count as ink.
      auto inkIn = [&](LONG from, LONG to) {
        for (LONG x = from; x < to; ++x)
          for (LONG y = r.top; y < r.bottom; ++y)
            if (dev::screenPixel(x, y) == 0x000000) return true;
        return false;
      };
      EXPECT_EQ(dev::screenPixel(r.left + 100, r.bottom - 1), dev::screenColour(0xFFFFFF));  // white background
      // The label is 200 pixels wide and the text short, so three strips 30 pixels wide tell the
      // alignments apart: left edge, right edge, and 85 to 115 around the middle.
      EXPECT_EQ(inkIn(r.left, r.left + 30), c.inkLeft);
      EXPECT_EQ(inkIn(r.right - 30, r.right), c.inkRight);
      EXPECT_EQ(inkIn(r.left + 85, r.left + 115), c.style == SS_CENTER);
      return 0;
    });
  }
}

// A line breaks before the character that would pass the label's width,
// and at line feeds.
TEST_F(StaticTest, WrapsBeforeTheCharacterThatOverflows) {
  runNative([&] {
    HWND main = controlstest::makeMainWindow();
    int height = dev::defaultTextHeight();
    // The label gets exactly the width of four letters, so a fifth is the first that cannot fit.
    int four = dev::textWidth(u"AAAA", height);
    // Nine letters break into 4, 4 and 1, and the line feed starts the last two on a fourth line.
    // With a height of five lines, the fifth stays empty and shows that nothing more was drawn.
    HWND label = CreateWindowExW(0, u"STATIC", u"AAAAAAAAA\nAA", WS_CHILD | WS_VISIBLE, 0, 0, four, 5 * height, main,
                                 nullptr, nullptr, nullptr);
    controlstest::pumpFor(main, 10);
    RECT r = dev::clientScreenRect(label);
    // Looks for black within one text line, counted from 0 at the top of the label, and between
    // two screen columns.
    auto inkInBand = [&](int band, LONG from, LONG to) {
      for (LONG y = r.top + band * height; y < r.top + (band + 1) * height; ++y)
        for (LONG x = from; x < to; ++x)
          if (dev::screenPixel(x, y) == 0x000000) return true;
      return false;
    };
    int one = dev::textWidth(u"A", height);
    // AAAA / AAAA / A / AA: ink under the first and the fourth place.
    const bool inkWanted[][2] = {{true, true}, {true, true}, {true, false}, {true, false}, {false, false}};
    for (int band = 0; band < 5; ++band) {
      SCOPED_TRACE(band);
      EXPECT_EQ(inkInBand(band, r.left, r.left + one), inkWanted[band][0]);
      // The fourth letter's place starts after three letter widths; ink there means that the line
      // is full.
      EXPECT_EQ(inkInBand(band, r.left + 3 * one, r.left + four), inkWanted[band][1]);
    }
    return 0;
  });
}

}  // namespace
