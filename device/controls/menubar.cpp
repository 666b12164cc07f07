// menubar.cpp - the shell's menu bar and the menus behind it:
// SHCreateMenuBar builds a bar window along the bottom of the screen from a
// program's menu-bar and menu resources; SHCMBM_GETSUBMENU / SHCMBM_GETMENU
// give its menus; CheckMenuItem and EnableMenuItem change items (each
// change is the event `menu` {"id", "checked", "enabled"}); the user's taps
// on buttons and items become WM_COMMAND posted to the bar's owner.
//
// Menus live as long as the bar that made them: destroying the bar frees
// its menu handles, and calls on a freed handle fail as for any unknown
// menu. Drop-down menus are not drawn; a tap on a drop-down button opens
// its menu and choosing an item is a separate act (chooseMenuItem).
#include <algorithm>

#include "controls/control_util.h"
#include "controls/controls.h"
#include "controls/resources.h"
#include "gdi/screen.h"
#include "gdi/text.h"
#include "user/window_manager.h"

#include <ce_only.h>

namespace dev {

namespace {

constexpr DWORD PLATFORM_MENU_BAR_INFO_SIZE = 36;  // the structure's size on the 32-bit platform
constexpr DWORD ERROR_RESOURCE_NOT_FOUND = 1814;   // the platform's "resource name not found"
constexpr int BUTTON_PADDING = 4;                  // at scale 1, each side of a button's text
constexpr int FIXED_BUTTON_WIDTH = 48;             // at scale 1, buttons without TBSTYLE_AUTOSIZE
constexpr int TBSTYLE_DROPDOWN_FLAG = 0x08;
constexpr int TBSTYLE_AUTOSIZE_FLAG = 0x10;
constexpr int TBSTATE_ENABLED_FLAG = 0x04;
constexpr int TBSTATE_HIDDEN_FLAG = 0x08;
constexpr COLORREF BAR_COLOUR = 0x402810;          // dark blue-grey
constexpr COLORREF BAR_EDGE = 0x806040;
constexpr COLORREF TEXT_COLOUR = 0xFFFFFF;
constexpr COLORREF GREYED_TEXT = 0x909090;

struct MenuNode {
  UINT id = 0;
  std::u16string text;
  bool checked = false;
  bool grayed = false;
  bool separator = false;
  HMENU sub = nullptr;  // pop-ups
};

struct MenuObject {
  std::vector<MenuNode> items;
  HWND bar = nullptr;
};

struct BarButton {
  MenuBarButton resource;
  std::u16string text;
  RECT rect{};  // client coordinates
};

struct BarState {
  HWND owner = nullptr;
  HMENU menu = nullptr;
  std::vector<BarButton> buttons;
  int openButton = -1;  // the drop-down the user opened, -1: none
};

struct MenuModule {
  std::map<uintptr_t, MenuObject> menus;
  uintptr_t nextMenu = 0x6000000;
  std::vector<HWND> bars;  // in order of creation
};

MenuModule& menus() { return device().state<MenuModule>(); }

MenuObject* menuOf(HMENU h) {
  auto& m = menus().menus;
  auto it = m.find(handleValue(h));
  return it == m.end() ? nullptr : &it->second;
}

BarState* barOf(HWND h) {
  Window* w = device().window(h);
  if (!w || !sameName(w->className, MENU_BAR_CLASS) || !w->controlState) return nullptr;
  return static_cast<BarState*>(w->controlState.get());
}

HMENU buildMenu(const std::vector<MenuItem>& items, HWND bar) {
  MenuObject object;
  object.bar = bar;
  for (const MenuItem& item : items) {
    MenuNode node;
    node.id = item.id;
    node.text = item.text;
    node.checked = item.checked;
    node.grayed = item.grayed;
    node.separator = item.separator;
    if (item.popup) node.sub = buildMenu(item.items, bar);
    object.items.push_back(std::move(node));
  }
  MenuModule& m = menus();
  HMENU h = makeHandle<HMENU>(m.nextMenu);
  m.nextMenu += 0x10;
  m.menus[handleValue(h)] = std::move(object);
  return h;
}

void freeMenu(HMENU h) {
  MenuObject* object = menuOf(h);
  if (!object) return;
  std::vector<HMENU> subs;
  for (const MenuNode& n : object->items)
    if (n.sub) subs.push_back(n.sub);
  menus().menus.erase(handleValue(h));
  for (HMENU s : subs) freeMenu(s);
}

// A command item of a menu or of its sub-menus (depth first), or the item
// at a position of the menu itself.
MenuNode* findItem(HMENU h, UINT id, bool byPosition, int depth = 0) {
  MenuObject* object = menuOf(h);
  if (!object || depth > 16) return nullptr;
  if (byPosition) return id < object->items.size() ? &object->items[id] : nullptr;
  for (MenuNode& n : object->items) {
    if (n.sub) {
      if (MenuNode* found = findItem(n.sub, id, false, depth + 1)) return found;
    } else if (!n.separator && n.id == id) {
      return &n;
    }
  }
  return nullptr;
}

void emitMenu(const MenuNode& n) {
  device().emit("menu", {{"id", n.id}, {"checked", n.checked}, {"enabled", !n.grayed}});
}

// The drop-down of a button, or null.
HMENU subMenuOf(const BarState& bar, const BarButton& button) {
  MenuObject* top = menuOf(bar.menu);
  int index = button.resource.subMenu;
  if (!top || index < 0 || index >= static_cast<int>(top->items.size())) return nullptr;
  return top->items[static_cast<size_t>(index)].sub;
}

std::vector<HWND> liveBarsNewestFirst() {
  std::vector<HWND> live;
  for (auto it = menus().bars.rbegin(); it != menus().bars.rend(); ++it)
    if (barOf(*it)) live.push_back(*it);
  return live;
}

const BarButton* buttonWithCommand(const BarState& bar, UINT command) {
  for (const BarButton& b : bar.buttons)
    if (b.resource.command == command) return &b;
  return nullptr;
}

void layOutButtons(BarState& bar, int height) {
  int scale = controlScale();
  int textHeight = defaultTextHeight();
  LONG x = 0;
  for (BarButton& b : bar.buttons) {
    if (b.resource.state & TBSTATE_HIDDEN_FLAG) {
      b.rect = RECT{x, 0, x, height};
      continue;
    }
    int width = (b.resource.style & TBSTYLE_AUTOSIZE_FLAG) ? textWidth(b.text, textHeight) + 2 * BUTTON_PADDING * scale
                                                            : FIXED_BUTTON_WIDTH * scale;
    b.rect = RECT{x, 0, x + width, height};
    x += width;
  }
}

void paintBar(HWND h) {
  PAINTSTRUCT ps;
  if (!BeginPaint(h, &ps)) return;
  RECT clip = visibleClientRect(h);
  RECT box = clientScreenRect(h);
  fillScreenRect(clip, box, BAR_COLOUR);
  fillScreenRect(clip, RECT{box.left, box.top, box.right, box.top + 1}, BAR_EDGE);
  if (BarState* bar = barOf(h)) {
    for (const BarButton& b : bar->buttons) {
      if (b.rect.right <= b.rect.left) continue;
      RECT r{box.left + b.rect.left, box.top + b.rect.top, box.left + b.rect.right, box.top + b.rect.bottom};
      bool enabled = (b.resource.state & TBSTATE_ENABLED_FLAG) != 0;
      drawScreenText(clip, r, b.text, defaultTextHeight(), enabled ? TEXT_COLOUR : GREYED_TEXT,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      fillScreenRect(clip, RECT{r.right - 1, r.top + 2, r.right, r.bottom - 2}, BAR_EDGE);
    }
  }
  EndPaint(h, &ps);
}

bool createBar(SHMENUBARINFO* info) {
  Device& d = device();
  Window* parent = d.window(info->hwndParent);
  if (!parent) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const ResourceTable* table = resourcesOf(info->hInstRes);
  auto barRes = table ? table->menuBars.find(info->nToolBarId) : std::map<UINT, MenuBarResource>::const_iterator{};
  if (!table || barRes == table->menuBars.end() || !table->menus.count(barRes->second.menuId)) {
    SetLastError(ERROR_RESOURCE_NOT_FOUND);
    return false;
  }
  DWORD ownerPid = parent->pid;
  int height = shellBarHeight();
  int width = d.config.screenWidth;
  HWND bar = CreateWindowExW(0, MENU_BAR_CLASS, u"", WS_POPUP, 0, d.config.screenHeight - height, width, height,
                             info->hwndParent, nullptr, nullptr, nullptr);
  Window* w = d.window(bar);
  if (!w) return false;
  w->pid = ownerPid;
  auto state = std::make_shared<BarState>();
  state->owner = info->hwndParent;
  state->menu = buildMenu(table->menus.at(barRes->second.menuId).items, bar);
  for (const MenuBarButton& r : barRes->second.buttons) {
    BarButton b;
    b.resource = r;
    auto s = table->strings.find(r.stringId);
    if (s != table->strings.end()) b.text = s->second;
    state->buttons.push_back(std::move(b));
  }
  layOutButtons(*state, height);
  w->controlState = state;
  w->visible = true;
  device().layoutChanged();
  invalidateTree(bar, true);
  menus().bars.push_back(bar);
  info->hwndMB = bar;
  return true;
}

// The menu bar and item a command belongs to (newest bar first).
struct CommandPlace {
  HWND bar = nullptr;
  const BarButton* button = nullptr;  // a button's own command
  MenuNode* item = nullptr;           // an item of a drop-down
};

CommandPlace placeOf(UINT command) {
  CommandPlace place;
  for (HWND h : liveBarsNewestFirst()) {
    BarState* bar = barOf(h);
    for (const BarButton& b : bar->buttons) {
      if (HMENU sub = subMenuOf(*bar, b)) {
        if (MenuNode* n = findItem(sub, command, false)) {
          place.bar = h;
          place.item = n;
          return place;
        }
      }
      if (b.resource.command == command && !place.bar) {
        place.bar = h;
        place.button = &b;
      }
    }
    if (place.bar) return place;
  }
  return place;
}

// What keeps a tap from reaching a bar's button, or "" when nothing does.
// The bar is a window of its own, owned by its program's main window: a
// box that disables that window leaves the bar enabled, so only the bar
// itself being hidden or disabled, its program not being in front, or a
// window in front covering the button (the full-screen file dialog) keeps
// the tap away.
std::string barRefusal(HWND h, const BarButton* button) {
  Device& d = device();
  Window* bar = d.window(h);
  if (!bar || !bar->visible) return "the menu bar is hidden";
  if (!bar->enabled) return "the menu bar is disabled";
  Window* front = d.window(d.foreground);
  if (!front || front->pid != bar->pid) return "the program is not in front";
  RECT r = button ? button->rect : RECT{0, 0, bar->rect.right - bar->rect.left, bar->rect.bottom - bar->rect.top};
  LONG x = bar->rect.left + (r.left + r.right) / 2, y = bar->rect.top + (r.top + r.bottom) / 2;
  for (HWND z : d.zOrder) {
    if (z == h) break;
    Window* w = d.window(z);
    if (w && w->visible && x >= w->rect.left && x < w->rect.right && y >= w->rect.top && y < w->rect.bottom)
      return "a window in front covers the menu bar";
  }
  return "";
}

void postCommand(HWND owner, UINT command) {
  PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
}

}  // namespace

LRESULT CALLBACK menuBarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SHCMBM_GETSUBMENU: {
      BarState* bar = barOf(h);
      const BarButton* b = bar ? buttonWithCommand(*bar, static_cast<UINT>(lParam)) : nullptr;
      return b ? reinterpret_cast<LRESULT>(subMenuOf(*bar, *b)) : 0;
    }
    case SHCMBM_GETMENU: {
      BarState* bar = barOf(h);
      return bar ? reinterpret_cast<LRESULT>(bar->menu) : 0;
    }
    case WM_DESTROY:
      if (BarState* bar = barOf(h)) {
        freeMenu(bar->menu);
        bar->menu = nullptr;
      }
      return 0;
    case WM_ACTIVATE:
      // The bar never keeps the activation: when it comes to the front
      // (its owner's window went away), its owner takes it.
      if (LOWORD(wParam) != WA_INACTIVE) {
        BarState* bar = barOf(h);
        if (bar && device().window(bar->owner)) activateWindow(bar->owner);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintBar(h);
      return 0;
    default:
      return DefWindowProcW(h, message, wParam, lParam);
  }
}

HWND menuBarOf(HWND owner) {
  for (HWND h : liveBarsNewestFirst())
    if (barOf(h)->owner == owner) return h;
  return nullptr;
}

HWND currentMenuBar() {
  std::vector<HWND> live = liveBarsNewestFirst();
  return live.empty() ? nullptr : live.front();
}

bool tapMenuButton(UINT command) {
  Json what = {{"command", command}};
  for (HWND h : liveBarsNewestFirst()) {
    BarState* bar = barOf(h);
    const BarButton* b = buttonWithCommand(*bar, command);
    if (!b) continue;
    std::string refusal = barRefusal(h, b);
    if (!refusal.empty()) return ignoreInput("command", refusal, what);
    if (!(b->resource.state & TBSTATE_ENABLED_FLAG)) return ignoreInput("command", "the button is disabled", what);
    if (b->resource.style & TBSTYLE_DROPDOWN_FLAG) {
      bar->openButton = static_cast<int>(b - bar->buttons.data());
      return true;
    }
    bar->openButton = -1;
    postCommand(bar->owner, command);
    return true;
  }
  return ignoreInput("command", "no menu-bar button has this command", what);
}

bool chooseMenuItem(UINT command) {
  Json what = {{"command", command}};
  CommandPlace place = placeOf(command);
  if (place.button && !place.item) return tapMenuButton(command);
  if (!place.item) return ignoreInput("command", "no menu item has this command", what);
  BarState* bar = barOf(place.bar);
  const BarButton* dropDown = nullptr;  // the button whose menu holds the item
  for (const BarButton& b : bar->buttons)
    if (HMENU sub = subMenuOf(*bar, b); sub && findItem(sub, command, false)) dropDown = &b;
  std::string refusal = barRefusal(place.bar, dropDown);
  if (!refusal.empty()) return ignoreInput("command", refusal, what);
  bar->openButton = -1;  // choosing closes the drop-down
  if (place.item->grayed) return ignoreInput("command", "the item is greyed", what);
  postCommand(bar->owner, command);
  return true;
}

std::optional<MenuItemState> menuItemState(UINT command) {
  CommandPlace place = placeOf(command);
  if (!place.item) return std::nullopt;
  return MenuItemState{place.item->checked, !place.item->grayed};
}

}  // namespace dev

using namespace dev;

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  registerControlClasses();
  if (!info || (info->cbSize != sizeof(SHMENUBARINFO) && info->cbSize != PLATFORM_MENU_BAR_INFO_SIZE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hwndMB = nullptr;
  if (device().shouldFail("SHCreateMenuBar")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return createBar(info) ? TRUE : FALSE;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  MenuNode* n = findItem(menu, id, (check & MF_BYPOSITION) != 0);
  if (!n || n->separator) return static_cast<DWORD>(-1);
  DWORD previous = n->checked ? MF_CHECKED : MF_UNCHECKED;
  bool checked = (check & MF_CHECKED) != 0;
  if (checked != n->checked) {
    n->checked = checked;
    emitMenu(*n);
  }
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  MenuNode* n = findItem(menu, id, (enable & MF_BYPOSITION) != 0);
  if (!n || n->separator) return -1;
  BOOL previous = n->grayed ? MF_GRAYED : MF_ENABLED;
  bool grayed = (enable & (MF_GRAYED | MF_DISABLED)) != 0;
  if (grayed != n->grayed) {
    n->grayed = grayed;
    emitMenu(*n);
  }
  return previous;
}
