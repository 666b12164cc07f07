// banner.cpp - painting the alert banner.
#include "alarm/banner.h"

void drawAlertBanner(void) {}
