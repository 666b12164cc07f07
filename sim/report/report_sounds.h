// report_sounds.h - the script of the device's sounds (the served page's
// sim/serve/assets/sounds.js), built into the program when the build is
// configured, for the report's play buttons.
#ifndef VTALARM_SIM_REPORT_SOUNDS_H
#define VTALARM_SIM_REPORT_SOUNDS_H

#include <string>

namespace sim {

const std::string& reportSoundsScript();

}  // namespace sim

#endif
