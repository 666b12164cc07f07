// saved_scenario.cpp - a served session as a scenario file: the scenario it
// started from, the person's inputs as timeline steps at the device times
// they were carried out, the person's answers to boxes and dialogs as
// answers, and an end at the time of saving. `run` plays it to the same
// events up to that end.
//
// A scenario reads files only from its own folder, so a saved session is a
// folder of its own: a new SAVED_SESSION_PREFIX<n> in the session's output
// folder (--out, else the current folder), holding SAVED_SESSION_FILE and a
// copy of every file the session reads (device files' "from", a drive's
// "track") under its plain name. Nothing there is overwritten: each save
// makes its own folder (a number already taken is passed over), and the
// runner never empties or removes it afterwards.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "core/device.h"
#include "files/out_file.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "serve/session.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

Json secondsJson(uint64_t ms) {
  if (ms % 1000 == 0) return Json(ms / 1000);
  return Json(static_cast<double>(ms) / 1000.0);
}

std::string u8text(const fs::path& p) {
  std::u8string t = p.u8string();
  return std::string(t.begin(), t.end());
}

// Gives each file the saved scenario reads one plain name: its own, or
// with "-2", "-3" before the extension when another file has it already.
class CopyNames {
 public:
  CopyNames(const fs::path& folder, std::vector<SavedInput>* inputs) : folder_(folder), inputs_(inputs) {}
  std::string nameFor(const std::string& given) {
    fs::path file = (folder_ / fs::u8path(given)).lexically_normal();
    std::error_code ec;
    fs::path full = fs::weakly_canonical(file, ec);
    if (ec) full = file;
    if (auto it = byFile_.find(full); it != byFile_.end()) return it->second;
    fs::path plain = full.filename();
    std::string name = u8text(plain);
    for (int n = 2; taken_.count(name) || name == SAVED_SESSION_FILE || !plainOutName(name); ++n)
      name = u8text(plain.stem()) + "-" + std::to_string(n) + u8text(plain.extension());
    taken_.insert(name);
    byFile_[full] = name;
    if (inputs_) inputs_->push_back({full, name});
    return name;
  }

 private:
  fs::path folder_;
  std::vector<SavedInput>* inputs_;
  std::map<fs::path, std::string> byFile_;
  std::set<std::string> taken_;
};

}  // namespace

Json ServeSession::buildSavedScenario() {
  // A session may run past the longest a scenario holds (left at --speed
  // max, it runs to the device's time limit): the saved one ends there, so
  // that `run` takes it.
  uint64_t endMs = std::min<uint64_t>(finished_ ? endMs_ : dev::device().now(),
                                      static_cast<uint64_t>(MAX_SCENARIO_SECONDS * 1000));
  Json out = source_;
  std::string description = out.value("description", "");
  out["description"] = "A session saved from the served page at " + std::to_string(endMs / 1000) + " s" +
                       (description.empty() ? std::string(".") : ", started from: " + description);

  struct Entry {
    uint64_t ms;
    int order;  // the person's steps come first in their millisecond
    Json step;
  };
  std::vector<Entry> entries;
  if (out.contains("timeline"))
    for (const Json& s : out["timeline"]) entries.push_back({secondsToMs(s["at"]), 1, s});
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

void renameSavedInputs(Json& saved, const fs::path& folder, std::vector<SavedInput>* inputs) {
  CopyNames names(folder, inputs);
  if (saved.contains("device") && saved["device"].contains("files"))
    for (Json& f : saved["device"]["files"])
      if (f.is_object() && f.contains("from") && f["from"].is_string()) f["from"] = names.nameFor(f["from"].get<std::string>());
  if (saved.contains("timeline"))
    for (Json& step : saved["timeline"])
      if (step.contains("drive") && step["drive"].is_object() && step["drive"].contains("track") &&
          step["drive"]["track"].is_string())
        step["drive"]["track"] = names.nameFor(step["drive"]["track"].get<std::string>());
}

fs::path ServeSession::saveSession() {
  std::vector<SavedInput> inputs;
  Json saved = saveScenario(&inputs);
  fs::path dir = outDir_.value_or(fs::path("."));
  prepareOutFolder(dir);
  // Each save makes its folder itself, exclusively: a name another save
  // (of this session or another) made first is passed over, never shared.
  fs::path folder;
  for (int n = 1; n <= MAX_SAVED_SESSIONS && folder.empty(); ++n) {
    fs::path candidate = dir / (SAVED_SESSION_PREFIX + std::to_string(n));
    if (::mkdir(candidate.c_str(), 0777) == 0) folder = candidate;
    else if (errno != EEXIST)
      throw std::runtime_error(shownPath(candidate) + ": cannot make the folder: " + std::strerror(errno));
  }
  if (folder.empty())
    throw std::runtime_error(shownPath(dir) + ": already holds " + std::to_string(MAX_SAVED_SESSIONS) +
                             " saved sessions; choose another output folder");
  for (const SavedInput& input : inputs) {
    std::error_code ec;
    // The folder is new, so this never replaces a file; it fails instead.
    fs::copy_file(input.file, folder / fs::u8path(input.name), fs::copy_options::none, ec);
    if (ec) throw std::runtime_error(shownPath(input.file) + ": cannot copy it into " + shownPath(folder) + ": " + ec.message());
  }
  fs::path file = folder / SAVED_SESSION_FILE;
  if (std::string problem = writeWholeFile(file, saved.dump(2) + "\n"); !problem.empty())
    throw std::runtime_error(shownPath(file) + ": cannot write the file: " + problem);
  return file;
}

}  // namespace sim
