// startup.h - program entry and environment discovery.
#ifndef VTALARM_APP_STARTUP_H
#define VTALARM_APP_STARTUP_H

#include <windows.h>

void findCardFolder(void);
int findHostExecutable(void);
int findHostEdition(void);
void readHostMapFolder(void);
int readFirstLine(LPCWSTR fileName, LPWSTR value, int valueUnits);
void applyOptionFile(void);

#endif
