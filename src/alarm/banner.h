// banner.h - the alert banner painted over the host's screen.
#ifndef VTALARM_ALARM_BANNER_H
#define VTALARM_ALARM_BANNER_H

void drawAlertBanner(void);

#endif
