// saved_scenario.cpp - a served session as a scenario file: the scenario it
// started from, the person's inputs as timeline steps at the device times
// they were carried out, the person's answers to boxes and dialogs as
// answers, and an end at the time of saving. `run` plays it to the same
// events up to that end. Files the scenario took from beside it are named
// by their full paths, so the saved file works from any folder.
#include <algorithm>
#include <filesystem>

#include "core/device.h"
#include "serve/session.h"

namespace sim {

namespace {

std::string fullPath(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::path p = std::filesystem::u8path(name);
  if (!p.is_absolute()) p = folder / p;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(p, ec);
  std::u8string t = (ec ? p : full).lexically_normal().u8string();
  return std::string(t.begin(), t.end());
}

Json secondsJson(uint64_t ms) {
  if (ms % 1000 == 0) return Json(ms / 1000);
  return Json(static_cast<double>(ms) / 1000.0);
}

}  // namespace

Json ServeSession::buildSavedScenario() {
  uint64_t endMs = finished_ ? endMs_ : dev::device().now();
  Json out = source_;
  std::string description = out.value("description", "");
  out["description"] = "A session saved from the served page at " + std::to_string(endMs / 1000) + " s" +
                       (description.empty() ? std::string(".") : ", started from: " + description);
  if (out.contains("device") && out["device"].contains("files"))
    for (Json& f : out["device"]["files"])
      if (f.is_object() && f.contains("from") && f["from"].is_string())
        f["from"] = fullPath(scenario_.folder, f["from"].get<std::string>());

  struct Entry {
    uint64_t ms;
    int order;  // the person's steps come first in their millisecond
    Json step;
  };
  std::vector<Entry> entries;
  if (out.contains("timeline"))
    for (const Json& s : out["timeline"]) {
      Json step = s;
      if (step.contains("drive") && step["drive"].is_object() && step["drive"].contains("track") &&
          step["drive"]["track"].is_string())
        step["drive"]["track"] = fullPath(scenario_.folder, step["drive"]["track"].get<std::string>());
      entries.push_back({secondsToMs(step["at"]), 1, step});
    }
  for (const LiveStep& s : steps_) {
    Json step = Json::object();
    step["at"] = secondsJson(s.atMs);
    step[s.name] = s.value;
    entries.push_back({s.atMs, 0, step});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.ms != b.ms ? a.ms < b.ms : a.order < b.order;
  });
  Json timeline = Json::array();
  for (const Entry& e : entries)
    if (e.ms <= endMs) timeline.push_back(e.step);
  out["timeline"] = timeline;

  std::vector<LiveAnswer> answers = answers_;
  std::stable_sort(answers.begin(), answers.end(),
                   [](const LiveAnswer& a, const LiveAnswer& b) { return a.openedMs < b.openedMs; });
  Json all = out.contains("answers") ? out["answers"] : Json::array();
  for (const LiveAnswer& a : answers) all.push_back(a.answer);
  out["answers"] = all;
  out["end"] = secondsJson(endMs);
  return out;
}

}  // namespace sim
