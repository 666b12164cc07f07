// scenario_model.h - a scenario as the runner plays it: the device set-up,
// the stand-in host's start state, the scripted user's answers, the
// timeline of steps and the end time. scenario/scenario.h loads one from a
// JSON file and checks it strictly before anything runs.
#ifndef VTALARM_SIM_MODEL_SCENARIO_MODEL_H
#define VTALARM_SIM_MODEL_SCENARIO_MODEL_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/checker.h"

namespace sim {

struct StepKind;

// Defaults of the device set-up.
inline constexpr int DEFAULT_SCREEN_WIDTH = 240;
inline constexpr int DEFAULT_SCREEN_HEIGHT = 320;
// The handhelds' 5-6-5 frame buffers; 24 keeps every bit of a colour.
inline constexpr int DEFAULT_SCREEN_DEPTH = 16;
inline constexpr const char* DEFAULT_TOOL_PATH = "\\Program Files\\vtalarm\\vtalarm.exe";
inline constexpr const char* DEFAULT_LOCAL_TIME = "2009-12-18T10:30:00";
// No time in a scenario may lie past the device's own limit of a day.
inline constexpr double MAX_SCENARIO_SECONDS = 24.0 * 3600.0;
// A listed file of `size` bytes is at most this big.
inline constexpr int64_t MAX_FILE_SIZE = int64_t{1} << 30;
inline constexpr int MAX_SCREEN_SIDE = 4096;

struct RegistryEntry {
  bool localMachine = true;  // HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER
  std::string key;           // below the root, without the root's prefix
  std::string name;
  bool isDword = false;
  std::string text;          // string value
  uint32_t dword = 0;        // dword value
  std::string place;         // for messages at run time
};

struct PointSpec {
  std::string name;
  Json lon;  // number or read-out text, as written
  Json lat;
};

struct FileEntry {
  enum class Kind { Size, Text, From, Points } kind = Kind::Size;
  std::string path;                  // device path, UTF-8
  uint64_t size = 0;                 // Size
  std::string text;                  // Text: the bytes of the file
  std::filesystem::path from;        // From: the file beside the scenario
  std::vector<PointSpec> points;     // Points
  std::string place;
};

struct DeviceSetup {
  int screenWidth = DEFAULT_SCREEN_WIDTH;
  int screenHeight = DEFAULT_SCREEN_HEIGHT;
  int screenDepth = DEFAULT_SCREEN_DEPTH;  // 16 or 24 bits per pixel
  bool clearType = false;
  std::optional<std::string> storageCard;  // the card's folder name, or none
  std::string toolPath = DEFAULT_TOOL_PATH;
  std::string localTime = DEFAULT_LOCAL_TIME;
  Json power;                              // null: not given
  std::vector<RegistryEntry> registry;
  std::vector<FileEntry> files;
};

struct AnswerSpec {
  std::string match;   // box: a substring of its text
  std::string answer;  // box: "yes", "no", "cancel", "ok"
  std::string dialog;  // file dialog: "open"
  std::string pick;    // file dialog: the device path picked
  bool cancel = false;
  uint64_t afterMs = 1000;
};

struct Step {
  uint64_t atMs = 0;
  const StepKind* kind = nullptr;
  std::string name;  // the step's key
  Json value;        // the step's value, as written
  std::string place; // e.g. "timeline[3]"
};

struct Scenario {
  std::filesystem::path file;    // as given
  std::filesystem::path folder;  // where `from` files lie
  std::string description;
  DeviceSetup device;
  Json host;                     // null: not given; checked, kept as written
  std::vector<AnswerSpec> answers;
  std::vector<Step> timeline;
  std::optional<uint64_t> endMs;
};

// Seconds as written in a scenario to device milliseconds (nearest).
uint64_t secondsToMs(const Json& seconds);

}  // namespace sim

#endif
