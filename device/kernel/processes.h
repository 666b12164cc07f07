// processes.h - the device's program table and process start-up, used by
// the runner to install programs and start the first one.
#ifndef VTALARM_DEVICE_KERNEL_PROCESSES_H
#define VTALARM_DEVICE_KERNEL_PROCESSES_H

#include "core/device.h"

namespace dev {

// Adds a program; earlier programs are matched first.
void installProgram(Program program);

// Starts the program whose executable lies at exePath (the file must exist
// on the device). A native program runs until its entry returns and the
// result is its exit code; a reactive one is set up and the result is 0.
// Throws DeviceHalt when the run is stopped. Gives -1 when nothing started.
int runProgram(const std::u16string& exePath, const std::u16string& commandLine = u"");

// The size field of the start-up record that the last CreateProcessW call
// passed (0 for no record), whatever its result. CreateProcessW accepts no
// record, or one whose size field is the record's size on this build or on
// the 32-bit handheld (PLATFORM_STARTUP_INFO_SIZE); any other size fails
// with ERROR_INVALID_PARAMETER and starts nothing.
constexpr DWORD PLATFORM_STARTUP_INFO_SIZE = 68;
DWORD lastStartupRecordSize();

}  // namespace dev

#endif
