// controls_menubar_test.cpp - the shell menu bar: creation from a
// program's resources, its drop-down menus, check marks and greying with
// their events, taps on buttons and items (and their refusal), painting
// and destruction.
#include <gtest/gtest.h>

#include <ce_only.h>

#include "controls/controls.h"
#include "controls/resources.h"
#include "controls_support.h"
#include "device_fixture.h"
#include "gdi/screen.h"

using controlstest::Command;
using controlstest::commands;
using testsupport::DeviceFixture;

namespace {

// Builds a menu bar from a small resource script inside a native test program and checks what the
// bar shows, answers, posts and logs. The script reaches the program as a parsed table,
// SHCreateMenuBar reads it through the program's instance, and a test body then gets the main
// window, the bar and the drop-down menu. Bodies run inside runNative, while device events are
// read back after the program has ended. Commands are posted, so a message loop has to run between
// a tap and a look at commands().
const char* const MENU_SCRIPT = R"rc(
102 MENU
BEGIN
    MENUITEM "  Vontra  ", 40004
    POPUP "  メニュー  "
    BEGIN
        MENUITEM "開く", 40007
        MENUITEM SEPARATOR
        MENUITEM "ヴォントラSearchを起動する", 40009
        MENUITEM "接近アラームを鳴らす", 40010, CHECKED
        MENUITEM "バージョン・終了", 40008
    END
END
102 RCDATA
BEGIN
    102, 2,
    I_IMAGENONE, 40004, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, 40003, 0, NOMENU,
    I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40002, 0, 1,
END
STRINGTABLE
BEGIN
    40002 "  メニュー  "
    40003 "  Vontra  "
END
)rc";

// Parses the script on the first call and hands out the same table afterwards. The program keeps a
// bare pointer to it, so the table must outlive the program, which the static pointer ensures.
const dev::ResourceTable* menuResources() {
  static const dev::ResourceTable* table = dev::loadResourceScript(MENU_SCRIPT, ".");
  return table;
}

class MenuBarTest : public DeviceFixture {
 protected:
  // Runs body in a program with the menu resources, a main window and
  // its menu bar.
  void withMenuBar(const std::function<void(HWND main, HWND bar, HMENU menu)>& body) {
    // The order matters: the table must be in place before SHCreateMenuBar looks up resource 102,
    // and the main window must exist to be the parent.
    runNative([&] {
      controlstest::giveResources(menuResources());
      HWND main = controlstest::makeMainWindow();
      SHMENUBARINFO info{};
      info.cbSize = sizeof(info);
      info.hwndParent = main;
      info.nToolBarId = 102;
      info.hInstRes = dev::device().currentProcess().instance;
      EXPECT_TRUE(SHCreateMenuBar(&info));
      // 40001 is the drop-down button. Its last number in the RCDATA is 1, which picks the POPUP
      // at position 1 of menu 102, so menu holds 40007 to 40010 and not the top-level items.
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, 40001));
      body(main, info.hwndMB, menu);
      return 0;
    });
  }
  // Collects the "menu" events without their time and name, so that a test can compare them with
  // literals holding just id, checked and enabled.
  std::vector<dev::Json> menuEvents() {
    std::vector<dev::Json> out;
    for (dev::Json e : eventsNamed("menu")) {
      e.erase("t");
      e.erase("event");
      out.push_back(e);
    }
    return out;
  }
};

TEST_F(MenuBarTest, BarAlongTheBottomWithTheDropDownOfItsSecondButton) {
  for (int width : {240, 480}) {
    SCOPED_TRACE(width);
    makeDevice(width, width * 4 / 3);
    withMenuBar([&](HWND main, HWND bar, HMENU menu) {
      // Scale of the screen: 1 for 240 pixels and 2 for 480, so the bar is expected to be 26 or 52
      // pixels high at the foot of a 320 or 640 pixel screen.
      int s = width / 240;
      RECT r;
      ASSERT_TRUE(GetWindowRect(bar, &r));
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.right, width);
      EXPECT_EQ(r.bottom, width * 4 / 3);
      EXPECT_EQ(r.bottom - r.top, 26 * s);
      EXPECT_EQ(dev::menuBarOf(main), bar);
      EXPECT_EQ(dev::currentMenuBar(), bar);
      EXPECT_NE(menu, nullptr);
      // 40004 is a button declared with NOMENU and 12345 is no button at all; both answer zero, so
      // a caller cannot tell the two apart.
      EXPECT_EQ(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 40004), 0);  // no drop-down
      EXPECT_EQ(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 12345), 0);
      EXPECT_EQ(dev::device().foreground, main);  // the bar takes no activation
      controlstest::pumpFor(main, 10);
      // Dark, with the button texts in white.
      COLORREF background = dev::screenPixel(width - 2, r.bottom - 3);
      // Dark means that the three colour bytes add up to less than 384, an average below 0x80,
      // which leaves the exact shade open.
      EXPECT_LT((background & 0xFF) + ((background >> 8) & 0xFF) + ((background >> 16) & 0xFF), 3u * 0x80);
      int white = 0;
      // Counts the pure white pixels in the left half of the bar. The wanted minimum grows with
      // the scale, 20 or 40, and is low enough not to depend on the exact glyphs.
      for (int x = 0; x < width / 2; ++x)
        for (int y = r.top; y < r.bottom; ++y) white += dev::screenPixel(x, y) == dev::screenColour(0xFFFFFF);
      EXPECT_GT(white, 20 * s);
    });
  }
}

TEST_F(MenuBarTest, CheckMarksAndGreyingAnswerThePreviousStateAndAreEvents) {
  withMenuBar([](HWND, HWND, HMENU menu) {
    // The script declares 40010 as CHECKED, so the first call finds it checked. The answer is the
    // state before the call, not the one it sets.
    EXPECT_EQ(CheckMenuItem(menu, 40010, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 40010, MF_UNCHECKED), static_cast<DWORD>(MF_UNCHECKED));  // no change, no event
    EXPECT_EQ(CheckMenuItem(menu, 40010, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(EnableMenuItem(menu, 40009, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 40009, MF_GRAYED), MF_GRAYED);
    // An unknown id or a null menu answers -1, which CheckMenuItem returns as a DWORD and
    // EnableMenuItem as a signed BOOL, hence the cast on one side only.
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(nullptr, 40010, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));  // 40007
    auto state = dev::menuItemState(40009);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->enabled);
  });
  // Nine calls leave four events: the two repeats and the three failing calls add none. An event
  // carries the whole state after the change, so greying 40009 also reports its check mark.
  EXPECT_EQ(menuEvents(), (std::vector<dev::Json>{{{"id", 40010}, {"checked", false}, {"enabled", true}},
                                                   {{"id", 40010}, {"checked", true}, {"enabled", true}},
                                                   {{"id", 40009}, {"checked", false}, {"enabled", false}},
                                                   {{"id", 40007}, {"checked", true}, {"enabled", true}}}));
}

// Which taps post which command to the owner, and which are refused.
TEST_F(MenuBarTest, TapsPostCommandsToTheOwnerUnlessRefused) {
  withMenuBar([](HWND main, HWND, HMENU menu) {
    EnableMenuItem(menu, 40009, MF_GRAYED);
    EXPECT_TRUE(dev::tapMenuButton(40004));
    EXPECT_TRUE(dev::tapMenuButton(40001));   // opens the drop-down only
    EXPECT_TRUE(dev::chooseMenuItem(40007));
    EXPECT_TRUE(dev::chooseMenuItem(40004));  // a button's command is its tap
    EXPECT_FALSE(dev::chooseMenuItem(40009));  // greyed
    EXPECT_FALSE(dev::chooseMenuItem(55555));
    EXPECT_FALSE(dev::tapMenuButton(40007));   // an item, not a button
    // The commands wait in the queue until this pump dispatches them to recordingProc; without it
    // the list below would be empty.
    controlstest::pumpFor(main, 10);
    EXPECT_EQ(commands(), (std::vector<Command>{{40004, 0, 0}, {40007, 0, 0}, {40004, 0, 0}}));
  });
  std::vector<std::string> reasons;
  for (const dev::Json& e : eventsNamed("ignored")) reasons.push_back(e["reason"]);
  EXPECT_EQ(reasons, (std::vector<std::string>{"the item is greyed", "no menu item has this command",
                                               "no menu-bar button has this command"}));
}

// The bar is a window of its own: the box disables only its owner, so taps
// on the bar reach the owner inside the box's loop. The full-screen file
// dialog covers the bar.
TEST_F(MenuBarTest, TapsReachTheOwnerWhileABoxIsOpenButNotThroughTheFileDialog) {
  withMenuBar([](HWND main, HWND, HMENU) {
    bool during = false, button = false;
    // Both taps are made 300 ms from now, when the program is already blocked inside MessageBoxW.
    controlstest::atWorld(300, [&] {
      during = dev::chooseMenuItem(40008);
      button = dev::tapMenuButton(40004);
    });
    MessageBoxW(main, u"Ver.10.03\n\n終了しますか？", u"caption", MB_YESNO);
    EXPECT_TRUE(during);
    EXPECT_TRUE(button);
    // No pump runs between the box and this check, so the box's own loop must have dispatched the
    // two commands.
    EXPECT_EQ(commands(), (std::vector<Command>{{40008, 0, 0}, {40004, 0, 0}}));
    commands().clear();
    // button is still true from the first round, so the later EXPECT_FALSE holds only if this tap
    // really ran and was refused.
    controlstest::atWorld(300, [&] { button = dev::tapMenuButton(40004); });
    WCHAR file[MAX_PATH] = {0};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = main;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    GetOpenFileNameW(&ofn);
    EXPECT_FALSE(button);
    EXPECT_TRUE(commands().empty());
  });
  // A single refusal in the whole test also shows that the two taps during the message box were
  // not logged as ignored.
  ASSERT_EQ(eventsNamed("ignored").size(), 1u);
  EXPECT_EQ(eventsNamed("ignored")[0]["reason"], "a window in front covers the menu bar");
}

TEST_F(MenuBarTest, DestroyingTheBarFreesItsMenus) {
  withMenuBar([](HWND, HWND bar, HMENU menu) {
    EXPECT_TRUE(DestroyWindow(bar));
    EXPECT_FALSE(IsWindow(bar));
    // 40010 was in the menu, so -1 here means that the handle itself died with the bar.
    EXPECT_EQ(CheckMenuItem(menu, 40010, MF_UNCHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(dev::currentMenuBar(), nullptr);
    EXPECT_FALSE(dev::chooseMenuItem(40007));
  });
}

TEST_F(MenuBarTest, CreationFailures) {
  // A case starts from a valid request and spoils one thing, so the failure can be put down to
  // that alone.
  struct Case {
    const char* name;
    std::function<void(SHMENUBARINFO&)> spoil;
  };
  const Case cases[] = {
      {"wrong size", [](SHMENUBARINFO& i) { i.cbSize = 12; }},
      {"unknown menu bar", [](SHMENUBARINFO& i) { i.nToolBarId = 7; }},
      {"no parent", [](SHMENUBARINFO& i) { i.hwndParent = nullptr; }},
      {"a program without resources", [](SHMENUBARINFO& i) { i.hInstRes = reinterpret_cast<HINSTANCE>(0x1234); }},
      {"injected fault", [](SHMENUBARINFO&) { dev::device().faults["SHCreateMenuBar"].failFrom = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeDevice();
    runNative([&] {
      controlstest::giveResources(menuResources());
      SHMENUBARINFO info{};
      info.cbSize = sizeof(info);
      info.hwndParent = controlstest::makeMainWindow();
      info.nToolBarId = 102;
      info.hInstRes = dev::device().currentProcess().instance;
      // A value that is not null, so that the check after the call proves the failing call cleared
      // the field.
      info.hwndMB = reinterpret_cast<HWND>(0x99);
      c.spoil(info);
      EXPECT_FALSE(SHCreateMenuBar(&info));
      // With a wrong cbSize the layout of the structure is in doubt, so nothing is asked of hwndMB
      // in that case.
      if (info.cbSize == sizeof(info)) {
        EXPECT_EQ(info.hwndMB, nullptr);
      }
      EXPECT_EQ(SendMessageW(nullptr, SHCMBM_GETSUBMENU, 0, 40001), 0);  // what the tool then asks
      EXPECT_EQ(dev::currentMenuBar(), nullptr);
      return 0;
    });
  }
}

}  // namespace
