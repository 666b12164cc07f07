// scenario.h - loading a scenario file (its parts: model/scenario_model.h):
// every key checked, each timeline step by its kind's own check, every
// problem collected with its place before anything runs.
#ifndef VTALARM_SIM_SCENARIO_H
#define VTALARM_SIM_SCENARIO_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/scenario_model.h"

namespace sim {

// All problems of a scenario, one message a line.
class ScenarioError : public std::runtime_error {
 public:
  explicit ScenarioError(std::vector<std::string> problems);
  std::vector<std::string> problems;
};

// Loads and checks a scenario file; throws ScenarioError.
Scenario loadScenario(const std::filesystem::path& file);
// The same for text already read; displayName is used in messages and
// `from` files are looked for in folder.
Scenario parseScenario(const std::string& text, const std::string& displayName, const std::filesystem::path& folder);

}  // namespace sim

#endif
