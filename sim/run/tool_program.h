// tool_program.h - the tool as a program of the device: its resource
// script as the runner carries it, and the entry the device starts.
#ifndef VTALARM_SIM_TOOL_PROGRAM_H
#define VTALARM_SIM_TOOL_PROGRAM_H

#include <windows.h>

#include <string>

namespace sim {

// The text of src/resources/vtalarm.rc, compiled into the runner
// (toolResourceScript.cpp is generated from it when the build is configured).
const std::string& toolResourceScript();

// The tool's entry as the device starts it: WinMain of src/ run as a
// process of its own. Every copy starts from the start values of AppState,
// and a copy started while another runs (its entry nested on the stack)
// leaves the other's AppState as it found it, as separate processes would.
int WINAPI toolEntry(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

}  // namespace sim

#endif
