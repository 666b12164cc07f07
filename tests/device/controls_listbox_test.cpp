// controls_listbox_test.cpp - the LISTBOX class: its requests, the
// notifications of taps, double taps, keys and focus, refused taps, the
// `list` event and the painted rows.
#include <gtest/gtest.h>

#include "controls/control_util.h"
#include "controls/controls.h"
#include "controls_support.h"
#include "device_fixture.h"
#include "gdi/screen.h"

using controlstest::Command;
using controlstest::commands;
using testsupport::DeviceFixture;

namespace {

constexpr int LIST_ID = 1000;
// Without LBS_NOTIFY the parent hears of focus only. LBS_NOINTEGRALHEIGHT keeps the height as
// given instead of cutting it to whole rows, and with no LBS_SORT new rows go to the end.
constexpr DWORD TOOL_LIST_STYLE = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;

// For a child window the menu argument carries the control's id, which comes back in each
// notification to the parent. The default height of 210 holds 13 rows of 16 pixels inside the
// one-pixel border.
HWND makeList(HWND parent, DWORD style = TOOL_LIST_STYLE, int height = 210) {
  return CreateWindowExW(0, u"LISTBOX", nullptr, style, 5, 45, 230, height, parent,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(LIST_ID)), nullptr, nullptr);
}

LRESULT add(HWND list, const char16_t* text) { return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

class ListBoxTest : public DeviceFixture {};

// Each request in turn on one list, with its answer and the rows after it.
TEST_F(ListBoxTest, RequestsKeepRowsSelectionAndTopInStep) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND list = makeList(main);
    // rows and selection are the state after the step, so they are checked after plain queries as
    // well: a query must change neither. A null text is sent as an lParam of 0.
    struct Step {
      UINT message;
      WPARAM wParam;
      const char16_t* text;
      LRESULT result;
      std::vector<std::u16string> rows;
      int selection;
    };
    // As an index, -1 means the end of the list to LB_INSERTSTRING and no row to LB_SETCURSEL.
    const WPARAM END = static_cast<WPARAM>(-1);
    // The steps build on one another, so one added or moved changes what all later ones expect.
    // The selection follows its row: a,3,4 is selected at 1, goes to 2 when c is inserted above
    // it, returns to 1 when c is deleted, and becomes -1 when it is deleted itself.
    // LB_DELETESTRING answers with the rows left, here 3 and then 2.
    const Step steps[] = {
        {LB_ADDSTRING, 0, u"b,1,2", 0, {u"b,1,2"}, -1},
        {LB_ADDSTRING, 0, u"a,3,4", 1, {u"b,1,2", u"a,3,4"}, -1},  // not sorted: appended
        {LB_SETCURSEL, 1, nullptr, 1, {u"b,1,2", u"a,3,4"}, 1},
        {LB_INSERTSTRING, 0, u"c", 0, {u"c", u"b,1,2", u"a,3,4"}, 2},  // the selection moves with its row
        {LB_INSERTSTRING, END, u"d", 3, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},
        {LB_INSERTSTRING, 9, u"x", LB_ERR, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},
        {LB_SETCURSEL, 4, nullptr, LB_ERR, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},  // past the rows: unchanged
        {LB_GETCOUNT, 0, nullptr, 4, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},
        {LB_GETTEXTLEN, 1, nullptr, 5, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},
        {LB_GETTEXTLEN, 4, nullptr, LB_ERR, {u"c", u"b,1,2", u"a,3,4", u"d"}, 2},
        {LB_DELETESTRING, 0, nullptr, 3, {u"b,1,2", u"a,3,4", u"d"}, 1},
        {LB_DELETESTRING, 1, nullptr, 2, {u"b,1,2", u"d"}, -1},  // the selected row goes
        {LB_DELETESTRING, 2, nullptr, LB_ERR, {u"b,1,2", u"d"}, -1},
        {LB_SETCURSEL, 0, nullptr, 0, {u"b,1,2", u"d"}, 0},
        {LB_SETCURSEL, END, nullptr, LB_ERR, {u"b,1,2", u"d"}, -1},  // cleared, and still LB_ERR
        {LB_SETTOPINDEX, 1, nullptr, 0, {u"b,1,2", u"d"}, -1},
        {LB_GETTOPINDEX, 0, nullptr, 0, {u"b,1,2", u"d"}, -1},  // both rows fit: no scrolling
        {LB_RESETCONTENT, 0, nullptr, 0, {}, -1},
        {LB_GETTEXTLEN, 0, nullptr, LB_ERR, {}, -1},
    };
    for (const Step& s : steps) {
      // The position in the table names the failing step, counted from 0.
      SCOPED_TRACE(std::to_string(&s - steps));
      EXPECT_EQ(SendMessageW(list, s.message, s.wParam, reinterpret_cast<LPARAM>(s.text)), s.result);
      EXPECT_EQ(dev::listRows(list), s.rows);
      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.selection);
    }
    return 0;
  });
}

TEST_F(ListBoxTest, GetTextCopiesTheRowAndItsTerminatorOnly) {
  runNative([] {
    HWND list = makeList(controlstest::makeMainWindow());
    add(list, u"東京駅,503999999,128000000");
    WCHAR buffer[128];
    // The filler shows how far the copy wrote. The text has 3 + 1 + 9 + 1 + 9 = 23 units, so the
    // terminator lands in buffer[23] and buffer[24] must still hold the filler.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 23);
    EXPECT_EQ(std::u16string(buffer), u"東京駅,503999999,128000000");
    EXPECT_EQ(buffer[24], u'#');
    // Both refusals give LB_ERR: row 1 does not exist, and the second request has no buffer to
    // copy to.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, 0), LB_ERR);
    return 0;
  });
}

// Only a window of the LISTBOX class (whatever the case of the name it was
// made with) keeps rows; another class running the list's procedure does not.
TEST_F(ListBoxTest, OnlyTheListBoxClassKeepsRows) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    WNDCLASSW cls{};
    cls.lpfnWndProc = dev::listBoxProc;
    cls.lpszClassName = u"NotAList";
    EXPECT_NE(RegisterClassW(&cls), 0);
    HWND other = CreateWindowExW(0, u"NotAList", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main, nullptr,
                                 nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"listbox", nullptr, TOOL_LIST_STYLE, 5, 45, 230, 100, main, nullptr, nullptr,
                                nullptr);
    // The ASSERT macros return without a value, which a lambda returning int cannot do, so the
    // failure is added by hand before leaving.
    if (!other || !list) {
      ADD_FAILURE() << "the windows were not made";
      return 0;
    }
    for (HWND h : {other, list}) add(h, u"a,1,2");
    // The other window answers with a count of 0 and not with LB_ERR, although a row was sent to
    // it.
    EXPECT_EQ(SendMessageW(other, LB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(dev::listRows(other).empty());
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), 5);
    EXPECT_EQ(dev::listRows(list), std::vector<std::u16string>{u"a,1,2"});
    return 0;
  });
}

TEST_F(ListBoxTest, SortedListsInsertInOrderWithoutCase) {
  runNative([] {
    // Compared by character code, C would come before both small letters. Without case it goes
    // after b, at index 1, and a then goes in at 0.
    HWND list = makeList(controlstest::makeMainWindow(), WS_CHILD | LBS_SORT);
    EXPECT_EQ(add(list, u"b"), 0);
    EXPECT_EQ(add(list, u"C"), 1);
    EXPECT_EQ(add(list, u"a"), 0);
    EXPECT_EQ(dev::listRows(list), (std::vector<std::u16string>{u"a", u"b", u"C"}));
    return 0;
  });
}

// What reaches the parent for the user's input, in order.
TEST_F(ListBoxTest, NotificationsOfTapsKeysAndFocus) {
  struct Case {
    const char* name;
    DWORD style;
    std::function<void(HWND list)> input;
    int selection;
    std::vector<WORD> codes;
  };
  // The first tap brings the focus, so LBN_SETFOCUS leads. A second tap on the same row adds
  // nothing, because focus and selection are already there; a double tap adds LBN_DBLCLK after the
  // change. Keys are posted straight to the list without giving it the focus, so those cases have
  // no LBN_SETFOCUS.
  const Case cases[] = {
      {"tap", TOOL_LIST_STYLE, [](HWND l) { dev::tapListRow(l, 1, false); }, 1, {LBN_SETFOCUS, LBN_SELCHANGE}},
      {"tap twice on a row", TOOL_LIST_STYLE,
       [](HWND l) {
         dev::tapListRow(l, 1, false);
         dev::tapListRow(l, 1, false);
       },
       1, {LBN_SETFOCUS, LBN_SELCHANGE}},
      {"double tap", TOOL_LIST_STYLE, [](HWND l) { dev::tapListRow(l, 2, true); }, 2,
       {LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}},
      {"down from no selection, then down to the end and past it", TOOL_LIST_STYLE,
       [](HWND l) {
         // The selection goes from -1 to 0, 1 and 2; the fourth key finds the last row selected
         // and sends nothing, which leaves three codes for four keys.
         for (int i = 0; i < 4; ++i) PostMessageW(l, WM_KEYDOWN, VK_DOWN, 1);
       },
       2, {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"up at the top", TOOL_LIST_STYLE,
       [](HWND l) {
         // With no selection the first key selects row 0, and the second cannot go higher, so only
         // one change is sent.
         PostMessageW(l, WM_KEYDOWN, VK_UP, 1);
         PostMessageW(l, WM_KEYDOWN, VK_UP, 1);
       },
       0, {LBN_SELCHANGE}},
      {"no LBS_NOTIFY: focus only", TOOL_LIST_STYLE & ~static_cast<DWORD>(LBS_NOTIFY),
       [](HWND l) { dev::tapListRow(l, 2, true); }, 2, {LBN_SETFOCUS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a fresh device, so no focus, selection or queued input carries over from
    // the case before.
    makeDevice();
    runNative([&] {
      HWND main = controlstest::makeMainWindow();
      HWND list = makeList(main, c.style);
      for (const char16_t* row : {u"a", u"b", u"c"}) add(list, row);
      c.input(list);
      // Posted keys wait in the queue until messages are pumped, so the codes and the selection
      // can be read only after this.
      controlstest::pumpFor(main, 10);
      std::vector<WORD> codes;
      for (const Command& m : commands()) {
        EXPECT_EQ(m.id, LIST_ID);
        EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(list));
        codes.push_back(m.code);
      }
      EXPECT_EQ(codes, c.codes);
      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.selection);
      return 0;
    });
  }
}

TEST_F(ListBoxTest, FocusMovingAwayIsNotified) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND list = makeList(main);
    SetFocus(list);
    SetFocus(main);
    EXPECT_EQ(commands(), (std::vector<Command>{{LIST_ID, LBN_SETFOCUS, reinterpret_cast<LPARAM>(list)},
                                                {LIST_ID, LBN_KILLFOCUS, reinterpret_cast<LPARAM>(list)}}));
    return 0;
  });
}

TEST_F(ListBoxTest, TapsAreRefusedWhileABoxIsOpenAndForMissingRows) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND list = makeList(main);
    add(list, u"a");
    // The list has only row 0, so this tap is refused for its row, before the box opens. It gives
    // the first of the two reasons checked below.
    EXPECT_FALSE(dev::tapListRow(list, 1, false));
    bool tapped = true;
    // The action has to be planned before MessageBoxW, which does not return until the box is
    // closed. tapped starts as true, so a false afterwards shows that the action ran and the tap
    // was refused.
    controlstest::atWorld(500, [&] { tapped = dev::tapListRow(list, 0, false); });
    MessageBoxW(main, u"question", u"caption", MB_YESNO);
    EXPECT_FALSE(tapped);
    controlstest::pumpFor(main, 10);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1);
    EXPECT_TRUE(commands().empty());
    return 0;
  });
  std::vector<std::string> reasons;
  for (const dev::Json& e : eventsNamed("ignored")) reasons.push_back(e["reason"]);
  EXPECT_EQ(reasons, (std::vector<std::string>{"the list has no such row", "a modal box is open"}));
}

TEST_F(ListBoxTest, TappingARowOutOfViewScrollsItInFirst) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND list = makeList(main);
    for (int i = 0; i < 30; ++i) add(list, dev::utf16("row " + std::to_string(i)).c_str());
    dev::tapListRow(list, 20, false);
    controlstest::pumpFor(main, 10);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 20);
    // (210 - 2) / 16 gives 13 rows in view. Row 20 is scrolled in as the last of them, so the top
    // is 20 - 13 + 1 = 8. Asking for 29 as top stops at 30 - 13 = 17, which keeps the view full,
    // while 30 is no row and is an error.
    int fit = (210 - 2) / 16;
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - fit + 1);
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 29, 0), 0);  // as far as the rows reach
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 30 - fit);
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 30, 0), LB_ERR);
    return 0;
  });
}

// One event for a run of changes at one time; a later change is another.
TEST_F(ListBoxTest, RowChangesOfANativeProgramAreCoalescedListEvents) {
  runNative([] {
    HWND main = controlstest::makeMainWindow();
    HWND list = makeList(main);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    add(list, u"a,1,2");
    add(list, u"b,3,4");
    // The sleep moves device time on and so ends the first run of changes: the reset and both adds
    // share one event at 0.0 with the final rows, and the deletion gets its own at 0.1.
    Sleep(100);
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    Sleep(100);
    return 0;
  });
  std::vector<dev::Json> events = eventsNamed("list");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["rows"], dev::Json::array({"a,1,2", "b,3,4"}));
  EXPECT_EQ(events[0]["t"], 0.0);
  EXPECT_EQ(events[1]["rows"], dev::Json::array({"b,3,4"}));
  EXPECT_EQ(events[1]["t"], 0.1);
}

// White rows in a black frame, the selected row navy with white text, and
// a scroll bar strip once the rows do not fit; rows twice as tall at 480.
TEST_F(ListBoxTest, PaintsRowsSelectionBorderAndScrollBar) {
  for (int width : {240, 480}) {
    SCOPED_TRACE(width);
    makeDevice(width, width * 4 / 3);
    runNative([&] {
      // Row height, list height and sample distances grow with this factor, 1 or 2, but the frame
      // stays one pixel wide. Six whole rows fit at both sizes: 98 / 16 and 198 / 32.
      int s = width / 240;
      HWND main = controlstest::makeMainWindow();
      HWND list = makeList(main, TOOL_LIST_STYLE, 100 * s);
      EXPECT_EQ(dev::listRowHeight(), 16 * s);
      for (int i = 0; i < 3; ++i) add(list, u"WWWW");
      SendMessageW(list, LB_SETCURSEL, 1, 0);
      controlstest::pumpFor(main, 10);
      RECT r = dev::clientScreenRect(list);
      int row = 16 * s;
      EXPECT_EQ(dev::screenPixel(r.left, r.top + 5), 0x000000u);       // frame
      // The sample lies near the right edge, beyond the short text and where a scroll bar would
      // be, so white shows both the row's background and that no bar is drawn for three rows.
      EXPECT_EQ(dev::screenPixel(r.right - 2, r.top + 1 + row / 2), dev::screenColour(0xFFFFFF));  // row 0, no scroll bar
      // Colours have blue in the high byte, so this value is navy.
      EXPECT_EQ(dev::screenPixel(r.right - 2, r.top + 1 + row + 1), 0x800000u);  // row 1 selected
      bool whiteText = false;
      // The exact pixels of the letters depend on the font, so the start of row 1 is searched for
      // any white pixel. Its background is navy, so white there can only come from the text.
      for (int x = r.left + 1; x < r.left + 60 * s; ++x)
        for (int y = r.top + 1 + row; y < r.top + 1 + 2 * row; ++y) whiteText = whiteText || dev::screenPixel(x, y) == dev::screenColour(0xFFFFFF);
      EXPECT_TRUE(whiteText);
      // Thirteen rows no longer fit in the space for six, so the next paint has to show the scroll
      // bar.
      for (int i = 0; i < 10; ++i) add(list, u"more");
      controlstest::pumpFor(main, 10);
      EXPECT_EQ(dev::screenPixel(r.right - 1 - 5 * s, r.bottom - 3), 0xE0E0E0u);  // the strip's track
      return 0;
    });
  }
}

}  // namespace
