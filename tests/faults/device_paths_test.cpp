// device_paths_test.cpp - device paths in a scenario that the platform
// could not have: relative ones, empty names, "." and "..", characters the
// platform forbids in a file name, and a card folder that is more than one
// name. Each is refused at load with its place, so no scenario can write
// outside the device's root.
#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace {

std::string problemsOf(const sim::Json& device) {
  try {
    sim::parseScenario(sim::Json{{"device", device}}.dump(), "paths.json", ".");
  } catch (const sim::ScenarioError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(DevicePaths, ThePlatformCouldNotHaveAreRefused) {
  for (const char* path : {"relative.txt", "\\a\\\\b.txt", "\\a\\..\\..\\b.txt", "\\.\\b.txt", "\\a*b.txt",
                           "\\a\\b:c.txt", "\\a/../../etc/x", "\\tab\there"}) {
    SCOPED_TRACE(path);
    std::string problems = problemsOf({{"files", {{{"path", path}, {"text", "x"}}}}});
    EXPECT_EQ(problems.rfind("paths.json:1: device.files[0].path: expected a device path like", 0), 0u) << problems;
  }
  for (const char* card : {"A\\B", "..", "C:"}) {
    SCOPED_TRACE(card);
    std::string problems = problemsOf({{"storageCard", card}});
    EXPECT_EQ(problems.rfind("paths.json:1: device.storageCard: expected a folder name like", 0), 0u) << problems;
  }
  EXPECT_EQ(problemsOf({{"files", {{{"path", "\\Storage Card\\Log\\x.CSV"}, {"text", "x"}}}}}), "");
}
