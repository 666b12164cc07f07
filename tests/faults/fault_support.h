// fault_support.h - the real tool and the stand-in host in whole runs for
// the fault scenarios: a device whose host map folder lies on a storage
// card, the host running in front, world actions at chosen times and
// actions taken in the middle of a tick (on a chosen pixel read), and the
// device's storage kept after the run so that a test can look at the bytes
// of the files the tool wrote.
#ifndef VTALARM_TESTS_FAULTS_FAULT_SUPPORT_H
#define VTALARM_TESTS_FAULTS_FAULT_SUPPORT_H

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace faulttest {

using Json = sim::Json;

// The host map folder of every fault scenario, on the card: track logs go
// to LOG_FOLDER.
inline constexpr const char* CARD = "Storage Card";
inline constexpr const char16_t* CARD_FOLDER = u"\\Storage Card";
inline constexpr const char* LOG_FOLDER = "\\Storage Card\\Maps\\Map\\";

// A scenario with a storage card holding the host's map folder, the host
// (edition 1) running in front showing 139°44′28.86 / 35°41′22.12 with its
// indicator lit, and the start-up file dialog cancelled at once. `host` is
// merged into the host object, `device` into the device object, `answers`
// appended after the dialog's answer.
Json faultScenario(const Json& timeline, double end, const Json& host = Json::object(),
                   const Json& answers = Json::array(), const Json& device = Json::object());

// The steps that switch the track log on at `at` seconds (the tool brought
// to the front, command 40011, the host back in front a second later); the
// notice must be answered: LOG_NOTICE_ANSWER.
Json trackLogOn(double at);
Json logNoticeAnswer();

// World actions at device times (seconds).
using Actions = std::vector<std::pair<double, std::function<void()>>>;
// Called before each GetPixel with its arguments; runs inside the tool's
// call, that is in the middle of a tick.
using PixelHook = std::function<void(HDC dc, int x, int y)>;

struct Played {
  sim::RunResult result;
  std::vector<Json> named(const std::string& event) const;
  // The bytes of a device file after the run, or "" when there is none.
  std::string fileBytes(const std::string& devicePath) const;
  std::filesystem::path deviceRoot;
};

// Plays the scenario with its storage under `out`.
Played play(const Json& scenario, const testsupport::TempDir& out, const Actions& actions = {},
            PixelHook pixelHook = {});

// Milliseconds of an event's time.
uint64_t ms(const Json& event);

// Checks that the file's bytes are exactly the lines of its `file` events,
// each ended by a carriage return and line feed, and that every line has
// the form of a track log line; gives the lines.
std::vector<std::string> checkTrackLog(const Played& played, const std::string& devicePath);

}  // namespace faulttest

#endif
