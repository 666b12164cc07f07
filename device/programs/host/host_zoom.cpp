// host_zoom.cpp - the stand-in host's zoom bar and status window.
#include "programs/host/host.h"

namespace host {

void hostZoomCreate(HWND) {}
void paintZoomBar() {}

}  // namespace host
