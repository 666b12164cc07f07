// fault_points.h - the one table of platform calls that a scenario's `fault`
// step or a test can make fail. Every call that asks Device::shouldFail
// names an entry of this table; a name outside it is refused where faults
// are set, so a misspelt fault cannot pass silently as "nothing failed".
#ifndef VTALARM_DEVICE_CORE_FAULT_POINTS_H
#define VTALARM_DEVICE_CORE_FAULT_POINTS_H

#include <string>
#include <vector>

namespace dev {

// The names, in alphabetical order (ASCII), exactly as the calls are spelt.
const std::vector<std::string>& faultPointNames();
bool isFaultPoint(const std::string& name);
// "CreateFileW, CreateFontIndirectW, ...": for messages.
std::string faultPointList();

}  // namespace dev

#endif
