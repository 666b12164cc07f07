// sound.cpp - PlaySoundW: the device has no speaker; every sound a program
// starts is the event `sound` {path, flags, module}, whether or not the
// file exists (the platform then plays its default sound). A null sound
// stops playing and gives no event. Injected fault: PlaySoundW gives FALSE
// and no event.
//
// A sound played without SND_ASYNC returns only when it has ended: the
// calling thread sleeps for the sound's length in device time (a WAV file's
// own length, else the default sound's) and takes no messages meanwhile.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/device.h"
#include "kernel/storage.h"

using namespace dev;

namespace {

// The default sound, played when the file is missing or no WAV file.
constexpr uint64_t DEFAULT_SOUND_MS = 500;
// A WAV file longer than this is taken as this long (a broken header).
constexpr uint64_t MAX_SOUND_MS = 10 * 60 * 1000;

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The playing time of a RIFF WAVE file: the data chunk's size over the
// format's bytes per second; nothing when the bytes are no such file.
std::optional<uint64_t> wavLengthMs(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
  uint32_t bytesPerSecond = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = le32(b, at + 4);
    std::string id = b.substr(at, 4);
    if (id == "fmt " && at + 8 + 12 <= b.size()) bytesPerSecond = le32(b, at + 8 + 8);
    if (id == "data") {
      if (bytesPerSecond == 0) return std::nullopt;
      return std::min<uint64_t>(uint64_t{size} * 1000 / bytesPerSecond, MAX_SOUND_MS);
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

uint64_t soundLengthMs(const std::u16string& path) {
  std::optional<std::string> bytes = readDeviceFile(path);
  std::optional<uint64_t> length = bytes ? wavLengthMs(*bytes) : std::nullopt;
  return length ? *length : DEFAULT_SOUND_MS;
}

// "SND_ASYNC|SND_FILENAME"; "SND_SYNC" for none; unknown bits in hex.
std::string flagNames(DWORD flags) {
  std::string names;
  auto add = [&](DWORD bit, const char* name) {
    if (!(flags & bit)) return;
    names += (names.empty() ? "" : "|") + std::string(name);
    flags &= ~bit;
  };
  add(SND_ASYNC, "SND_ASYNC");
  add(SND_NODEFAULT, "SND_NODEFAULT");
  add(SND_FILENAME, "SND_FILENAME");
  if (flags) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lX", static_cast<unsigned long>(flags));
    names += (names.empty() ? "" : "|") + std::string(hex);
  }
  return names.empty() ? "SND_SYNC" : names;
}

}  // namespace

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) {
  Device& d = device();
  if (!sound) return TRUE;
  if (d.shouldFail("PlaySoundW")) return FALSE;
  std::u16string path = toU16(sound);
  d.emit("sound", {{"path", utf8(path)},
                   {"flags", flagNames(flags)},
                   {"module", module ? Json(handleValue(module)) : Json(nullptr)}});
  if (!(flags & SND_ASYNC)) Sleep(static_cast<DWORD>(soundLengthMs(path)));
  return TRUE;
}
