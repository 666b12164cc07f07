// points_fixture.cpp - see points_fixture.h.
#include "points_fixture.h"

#include "app/app_state.h"
#include "controls/controls.h"
#include "kernel/storage.h"
#include "resources/resource.h"
#include "main_window.h"

namespace pointstest {

// Run this before the other helpers here that reach the list through AppState.pointList, since the
// handles they and the tool's functions use are stored below.
void makeToolControls() {
  // The reset comes first because it would wipe the handles assigned after it.
  resetAppState();
  HWND main = testsupport::makeMainWindow(
      {.className = u"points_main", .title = u"main", .x = 0, .y = 26, .width = 240, .height = 268});
  AppState.mainWindow = main;
  // LBS_NOTIFY makes the list box report clicks to its parent, the main window, as WM_COMMAND.
  AppState.pointList = CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 240,
                                       200, main, (HMENU)(UINT_PTR)IDC_POINT_LIST, nullptr, nullptr);
  AppState.fileLabel = CreateWindowExW(0, dev::STATIC_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 200, 240, 16, main,
                                       (HMENU)(UINT_PTR)IDC_FILE_LABEL, nullptr, nullptr);
  AppState.coordLabel = CreateWindowExW(0, dev::STATIC_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 216, 240, 16, main,
                                        (HMENU)(UINT_PTR)IDC_COORD_LABEL, nullptr, nullptr);
}

std::vector<std::string> listRowsUtf8() {
  std::vector<std::string> rows;
  for (const std::u16string& r : dev::listRows(AppState.pointList)) rows.push_back(dev::utf8(r));
  return rows;
}

std::string labelUtf8(HWND label) { return dev::utf8(dev::staticText(label)); }

void setRows(const std::vector<std::string>& rows) {
  // Old rows go first, so an empty vector leaves an empty list.
  SendMessageW(AppState.pointList, LB_RESETCONTENT, 0, 0);
  for (const std::string& r : rows) {
    // The named UTF-16 copy keeps the pointer in lParam valid until SendMessageW returns, which it
    // does only once the list box has handled the message.
    std::u16string text = dev::utf16(r);
    SendMessageW(AppState.pointList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void putFile(const std::u16string& path, const std::string& bytes) { dev::writeDeviceFile(path, bytes); }

}  // namespace pointstest
