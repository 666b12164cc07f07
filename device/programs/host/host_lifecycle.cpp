// host_lifecycle.cpp - the stand-in host's start and end.
#include "programs/host/host.h"

namespace host {

void hostLifecycleStart(dev::Process&) {}
void hostLifecycleDestroy() {}

}  // namespace host
