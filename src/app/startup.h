// startup.h - program entry and environment discovery: single instance,
// scale, storage card, host executable and edition, log folder, and the
// settings files beside the tool's executable.
#ifndef VTALARM_APP_STARTUP_H
#define VTALARM_APP_STARTUP_H

#include <windows.h>

#define SCALE_WIDTH_THRESHOLD 480          // screens this wide and wider draw at scale 2
#define REGISTRY_TEXT_LIMIT_BYTES 255      // data limit of every registry text read
#define CARD_NAME_UNKNOWN TEXT("????")
#define CARD_NAME_INTERNAL TEXT("内部ストレージ")
#define SDMEMORY_KEY TEXT("\\System\\StorageManager\\Profiles\\SDMemory")
#define SDMEMORY_FOLDER_VALUE TEXT("Folder")
#define MAP_FOLDER_SUFFIX TEXT("Map\\")
#define MAP_PATH_FILE TEXT("mappath.txt")
#define CARD_NAME_FILE TEXT("cardname.txt")
#define OPTION_FILE TEXT("vta.txt")
#define OPTION_FILE_LINES 4

// Sets cardName: the storage card's folder from the registry, or
// "内部ストレージ" when that folder does not exist.
void findCardFolder(void);
// Sets hostExePath to the newest host executable; gives its version
// (8 to 11) or 0 when none was found.
int findHostExecutable(void);
// Sets hostEdition from the size of hostExePath and gives it.
int findHostEdition(void);
// Sets logFolder from the host's registry value MNAMV8.
void readHostMapFolder(void);
// The value of a settings file beside the executable: its first line, cut
// at the first line feed. Gives 1 with the value in value (cut to
// valueUnits), or 0 when the file cannot be opened or its first line is
// empty.
int readFirstLine(LPCWSTR fileName, LPWSTR value, int valueUnits);
// Reads vta.txt and switches options off, with their check marks.
void applyOptionFile(void);

#endif
