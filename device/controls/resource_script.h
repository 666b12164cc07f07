// resource_script.h - a program's compiled resources: the ResourceTable
// and the compiler of resource scripts (.rc text) that makes it.
//
// A program carries its table in Program::resources (a const ResourceTable*).
// The runner makes it with loadResourceScript() from the tool's script.
#ifndef VTALARM_DEVICE_CONTROLS_RESOURCE_SCRIPT_H
#define VTALARM_DEVICE_CONTROLS_RESOURCE_SCRIPT_H

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dev {

// One item of a menu: a command item, a separator, or a pop-up with items.
struct MenuItem {
  UINT id = 0;              // command number (0 for separators and pop-ups)
  std::u16string text;
  bool checked = false;
  bool grayed = false;
  bool separator = false;
  bool popup = false;
  std::vector<MenuItem> items;  // a pop-up's items
};

// A MENU resource: its top-level items.
struct MenuResource {
  std::vector<MenuItem> items;
};

// One button of a menu-bar resource.
struct MenuBarButton {
  int image = 0;         // image index, I_IMAGENONE (-2) for none
  UINT command = 0;
  int state = 0;         // TBSTATE_*
  int style = 0;         // TBSTYLE_*
  UINT stringId = 0;     // text: an entry of the string table
  int subMenu = -1;      // index of the drop-down in the bar's menu; -1 for NOMENU
};

// A menu-bar resource (type RCDATA, or SHMENUBAR, named by the number that
// SHCreateMenuBar is given): the menu it uses and its buttons. Its numbers
// are: menu id, button count, then seven per button: image, command, state,
// style, string id, 0, sub-menu index (NOMENU for none).
struct MenuBarResource {
  UINT menuId = 0;
  std::vector<MenuBarButton> buttons;
};

// A resource of another type ("CEUX" HI_RES_AWARE, RCDATA that is no menu
// bar, ICON): its type and name as written, and its values.
struct RawResource {
  std::string type;     // "CEUX", "RCDATA", "ICON"
  std::string name;     // "HI_RES_AWARE", or the number as text
  std::vector<int64_t> values;  // comma-separated numbers; ICON: none
  std::string file;     // ICON: the file name it names
};

struct ResourceTable {
  std::map<UINT, MenuResource> menus;
  std::map<UINT, std::u16string> strings;
  std::map<UINT, MenuBarResource> menuBars;
  std::vector<RawResource> raw;
  std::map<std::string, int64_t> symbols;  // every #define seen, for tests

  const RawResource* findRaw(const std::string& type, const std::string& name) const;
};

// Thrown for a script that cannot be read; what() names the line.
struct ResourceError : std::runtime_error {
  ResourceError(int line, const std::string& message);
  int line;
};

// Parses a resource script. `#include "x.h"` lines are read relative to
// includeDir (the script's folder); <system> includes are skipped. Extra
// symbols (a text map of names to numbers) may be given for scripts whose
// identifiers are defined elsewhere. Throws ResourceError.
ResourceTable parseResourceScript(const std::string& text, const std::filesystem::path& includeDir,
                                  const std::map<std::string, int64_t>& extraSymbols = {});

// Parses a script and keeps the table alive for the rest of the process
// (programs refer to it by pointer): the value for Program::resources.
const ResourceTable* loadResourceScript(const std::string& text,
                                        const std::filesystem::path& includeDir,
                                        const std::map<std::string, int64_t>& extraSymbols = {});
// Reads the script file and parses it with its own folder as includeDir.
const ResourceTable* loadResourceFile(const std::filesystem::path& scriptPath);

}  // namespace dev

#endif
