// points_fixture.h - the tool's point-list controls on a fresh device, for
// running the reader and the hand-off functions inside a native program.
#ifndef VTALARM_TESTS_POINTS_POINTS_FIXTURE_H
#define VTALARM_TESTS_POINTS_POINTS_FIXTURE_H

#include <string>
#include <vector>

#include "device_fixture.h"

namespace pointstest {

// Resets AppState and creates a main window with the point list (1000),
// the file label (1031) and the coordinate label (1032) as its children.
void makeToolControls();

std::vector<std::string> listRowsUtf8();
std::string labelUtf8(HWND label);
// Replaces the list's rows.
void setRows(const std::vector<std::string>& rows);

// Writes a device file.
void putFile(const std::u16string& path, const std::string& bytes);

}  // namespace pointstest

#endif
