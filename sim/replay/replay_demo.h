// replay_demo.h - the bundled demo drive, scenarios/demo/: a GPX track of
// a drive across central Tokyo (Shibuya, Roppongi, past Tokyo Tower, the
// National Diet and the Imperial Palace to Tokyo Station) and the custom
// information file of the landmarks it passes, named so that the plain,
// the "!!" and the "!!!" ladders all show. The files in the folder are
// made by these functions; a test keeps them equal (and rewrites them when
// VTA_WRITE_DEMO=1 is set).
#ifndef VTALARM_SIM_REPLAY_DEMO_H
#define VTALARM_SIM_REPLAY_DEMO_H

#include <string>
#include <vector>

#include "points/rcm_writer.h"

namespace sim {

inline constexpr const char* DEMO_GPX_FILE = "scenarios/demo/demo.gpx";
inline constexpr const char* DEMO_RCM_FILE = "scenarios/demo/demo.rcm";

// The landmarks, in the Tokyo datum (as the host's own files hold them).
std::vector<RcmRecord> demoPoints();
std::string demoRcmBytes();
// The track, in WGS84 as a receiver records it.
std::string demoGpxText();

}  // namespace sim

#endif
