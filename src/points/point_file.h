// point_file.h - opening and loading a custom information file.
#ifndef VTALARM_POINTS_POINT_FILE_H
#define VTALARM_POINTS_POINT_FILE_H

void openPointFile(void);
void loadPointFile(void);

#endif
