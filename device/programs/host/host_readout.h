// host_readout.h - the read-out texts of the host's coordinates: a value in
// arc-milliseconds as the host shows it ("139°44′28.86") and back. The one
// home of these texts on the device side: the host paints them, and the
// runner reads scenario and track coordinates written that way. The Win32
// stand-in host (win32/host) paints them too: nothing here depends on the
// device.
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_HOST_READOUT_H
#define VTALARM_DEVICE_PROGRAMS_HOST_HOST_READOUT_H

#include <windows.h>

#include <optional>
#include <string>

namespace host {

inline constexpr LONG ARC_MS_PER_DEGREE = 3600000;
inline constexpr LONG ARC_MS_PER_MINUTE = 60000;
inline constexpr LONG ARC_MS_PER_SECOND = 1000;
inline constexpr LONG ARC_MS_PER_HUNDREDTH = 10;
inline constexpr char16_t READOUT_DEGREE = u'\u00B0';  // °
inline constexpr char16_t READOUT_PRIME = u'\u2032';   // ′

// Read-out text for an arc-millisecond value: degrees, "°", minutes, "′",
// seconds, ".", hundredths, as the host shows it (139°44′28.86).
std::u16string readoutText(LONG arcMs);

// The value of a well-formed read-out text: two or three digits of degrees,
// "°", minutes, "′", seconds, ".", hundredths (one or more digits each;
// 139°44′28.86), worth at most 2,147,483,647 arc-milliseconds. Empty for
// any other text.
std::optional<LONG> readoutValue(const std::u16string& text);
// The same for UTF-8 text (a scenario's or a track file's).
std::optional<LONG> readoutValue(const std::string& utf8);

}  // namespace host

#endif
