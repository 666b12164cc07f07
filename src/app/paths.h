// paths.h - the tool's own folder and the bounded joining and copying of
// texts into fixed-size fields, shared by the start-up and the main window.
#ifndef VTALARM_APP_PATHS_H
#define VTALARM_APP_PATHS_H

#include <windows.h>

// The full path of the tool's own executable cut before its last
// backslash (no trailing backslash). Gives 0, and an empty folder, when the
// module name cannot be taken or holds no backslash.
int findExeFolder(LPWSTR folder, int folderUnits);

// out = folder, "\" and file (format "%s\%s"). A result that would not fit
// in outUnits (terminator included) is refused: out is empty and the
// result is 0.
int joinFolderFile(LPWSTR out, int outUnits, LPCWSTR folder, LPCWSTR file);

// Copies text into a field of destUnits units, cutting what does not fit;
// the field is always terminated.
void copyText(LPWSTR dest, int destUnits, LPCWSTR text);

#endif
