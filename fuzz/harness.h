// harness.h - what the fuzz targets share: one simulated device per fuzzing
// process (made again now and then so that memory and device time stay
// bounded), tool code run as a native program on it, the tool's main
// window with its point list and labels, and input bytes turned into text.
#ifndef VTALARM_FUZZ_HARNESS_H
#define VTALARM_FUZZ_HARNESS_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/device.h"

namespace fuzzsupport {

// The device of this process with a screen of width x height. A device is
// made on first use, when another screen size is asked for, after
// DEVICE_USES inputs, and when its clock has gone past half its limit.
// Its event log is emptied on every call.
dev::Device& device(int width = 240, int height = 320);
inline constexpr int DEVICE_USES = 5000;

// Runs body as the code of a native program of the current device (one
// program per device, started once): the tool's calls then run in a
// process of their own, and modal boxes and Sleep can let the clock move. A device that halts (a wait that can never
// end) is a finding: the harness aborts with the reason.
void runAsProgram(const std::function<void()>& body);

// A folder of this process for scratch files, NAME-<pid> in /dev/shm when
// the machine has it (in memory: inputs write files all the time), else
// in the temporary folder. Made on first use; folders of the same name left
// by processes that are gone (a crash ends a target without its clean-up)
// are removed then.
std::filesystem::path scratchFolder(const std::string& name);

// Removes every file and folder of the device's storage but the program's
// own executable, so that files an input made do not slow the next ones.
void clearStorage();

// Resets AppState and gives it what the tool's main window holds for the
// readers of the point list: the main window, the point list (1000), the
// folder, file and coordinate labels (1030 to 1032), made on the first
// call on a device and emptied again on the later ones. Inside
// runAsProgram.
void makeToolWindow();

// Aborts (a finding) when one of AppState's text fields has no terminator
// inside its own size: an overrun into the next field of the record, which
// AddressSanitizer cannot see because the record is one object.
void checkAppStateTexts();

// The input as UTF-16 units, two bytes each, little-endian; an odd last
// byte is dropped.
std::u16string unitsOf(const uint8_t* data, size_t size);

// Reads input from the front: small numbers for choices, then the rest.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte();                 // 0 when nothing is left
  uint32_t word();                // four bytes, little-endian
  const uint8_t* rest() const { return data_ + at_; }
  size_t restSize() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzzsupport

#endif
