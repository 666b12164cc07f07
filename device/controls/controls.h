// controls.h - the device's system controls as the runner and the tests
// reach them: registering the classes, the names of labels in events, the
// user's taps on the menu bar and on list rows, and read-only views of a
// control's contents.
//
// The classes: "LISTBOX" (listbox.cpp), "STATIC" (static.cpp) and the shell
// menu bar (menubar.cpp; SHCreateMenuBar, SHCMBM_GETSUBMENU, CheckMenuItem,
// EnableMenuItem). Events: `list` {"rows"}, `label` {"control", "text"},
// `menu` {"id", "checked", "enabled"}, `ignored` {"input", "reason", ...}.
#ifndef VTALARM_DEVICE_CONTROLS_CONTROLS_H
#define VTALARM_DEVICE_CONTROLS_CONTROLS_H

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dev {

// Class names of the system controls.
inline constexpr const char16_t* LISTBOX_CLASS = u"LISTBOX";
inline constexpr const char16_t* STATIC_CLASS = u"STATIC";
inline constexpr const char16_t* MENU_BAR_CLASS = u"menu_worker";

// Registers LISTBOX, STATIC and the menu-bar class on the current device.
// Safe to call more than once; the platform calls that need a class
// (CreateWindowExW with these names, SHCreateMenuBar) register them first.
void registerControlClasses();

// ---- list box ----
// Height of one list row in pixels for the device's screen (16 at 240
// pixels wide, 32 at 480).
int listRowHeight();
// The rows and selection of a list box (empty / -1 for any other window).
std::vector<std::u16string> listRows(HWND list);
int listSelection(HWND list);
// The user taps (or double-taps) row `row` of a list: the tap goes into the
// owning process's message queue as WM_LBUTTONDOWN/UP (and WM_LBUTTONDBLCLK)
// at the row's position; rows scrolled out of view are scrolled in first, as
// the user would. False (and an `ignored` event) when the list cannot take
// input (a modal box is open, the window is hidden or disabled) or the row
// does not exist.
bool tapListRow(HWND list, int row, bool doubleTap);

// ---- static ----
// Names for statics in `label` events, by control id; unnamed statics of
// a native program emit their id as a number.
void setLabelNames(const std::map<int, std::string>& names);
std::u16string staticText(HWND label);

// ---- menu bar ----
// The menu bar of a window (hwndParent of SHCreateMenuBar), or null.
HWND menuBarOf(HWND owner);
// The most recently created menu bar that still exists, or null.
HWND currentMenuBar();
// The user taps the menu-bar button with that command: WM_COMMAND(command)
// is posted to the bar's owner. A drop-down button opens its menu instead
// (no command). False (and an `ignored` event) when there is no such button
// or the tap cannot reach it: the bar's program is not in front, or a
// window in front covers the button (the full-screen file dialog). A
// message box does not keep the tap away: the bar is a window of its own,
// enabled while the box disables its owner, so the command reaches the
// owner inside the box's modal loop.
bool tapMenuButton(UINT command);
// The user chooses an item of a menu-bar drop-down (opening it first):
// WM_COMMAND(command) is posted to the bar's owner. A command that is a
// button's is tapped as the button. False (and an `ignored` event) for an
// unknown item, a greyed one, or a bar the tap cannot reach (as above).
bool chooseMenuItem(UINT command);
// The state of a menu item (by command) of the current menu bar's menus.
struct MenuItemState {
  bool checked = false;
  bool enabled = true;
};
std::optional<MenuItemState> menuItemState(UINT command);

}  // namespace dev

#endif
