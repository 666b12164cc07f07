// programs.h - the programs the runner puts on the device and how it asks
// each of them to exit as a user would. Device programs are installed
// first, so their file names win over the tool's.
#ifndef VTALARM_SIM_PROGRAMS_H
#define VTALARM_SIM_PROGRAMS_H

#include <string>

namespace sim {

class Run;

// Installs the device programs and then the tool, found by the file name
// of toolPath (a device path, UTF-8).
void installPrograms(const std::string& toolPath);

// Asks the program of that name (dev::Program::name) to exit; false when
// the runner knows no way to.
bool requestProgramExit(const std::string& programName, Run& run);

// tool_program.cpp: the tool's entry under toolPath's file name, and its
// exit through the menu (command 40008, answered Yes).
inline constexpr const char* TOOL_PROGRAM = "vtalarm";
void installToolProgram(const std::string& toolPath);
void requestToolExit(Run& run);

}  // namespace sim

#endif
