// startup.cpp - start-up and environment discovery, and the program entry.
#include "app/startup.h"

void findCardFolder(void) {}
int findHostExecutable(void) { return 0; }
int findHostEdition(void) { return 0; }
void readHostMapFolder(void) {}
int readFirstLine(LPCWSTR, LPWSTR, int) { return 0; }
void applyOptionFile(void) {}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
