// scenario_errors_test.cpp - bad scenarios are refused before anything runs:
// exit code 2 and one message per problem naming the file, the line, the
// place and the problem.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "core/fault_points.h"
#include "scenario/scenario.h"
#include "steps/steps.h"
#include "device_fixture.h"

namespace {

// One row of the table: a scenario text and exactly what the command must say about it. The text
// is a C string, so it cannot hold a zero byte.
struct BadScenario {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  const char* json;
  // One message per line, in the order they are printed. The marks {steps} and {faults} stand for
  // lists taken from the program itself when the test runs.
  const char* messages;  // each prefixed by the file's path on output
};

// Text that is not valid JSON is placed by line and column, other problems by line alone. In
// NotJson, column 31 is the closing quote of "exit", the end of the unexpected string; in
// NumberTooBig, column 10 is where the number begins. DwordOutOfRange uses 4294967296, one more
// than 32 bits hold. DriveTrackReadBadly and ProblemsInLineOrder expect several messages from one
// scenario, sorted by line whatever order the keys are read in.
const BadScenario BAD_SCENARIOS[] = {
    {"NotJson", "{\n  \"end\": 10,\n  \"timeline\": [ {\"at\": 1 \"exit\": true} ]\n}\n",
     ":3:31: not valid JSON: syntax error while parsing object - unexpected string literal; expected '}'\n"},
    {"Empty", "", ":1:1: not valid JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal\n"},
    {"NumberTooBig", "{\n  \"end\": 1e400\n}\n", ":2:10: not valid JSON: the number 1e400 is too big\n"},
    {"NotAnObject", "[1, 2]", ":1: a scenario is a JSON object, got an array\n"},
    {"UnknownTopLevelKey", "{\n  \"end\": 10,\n  \"ends\": 10\n}\n", ":3: ends: unknown key\n"},
    {"UnknownKeyAfterByteOrderMark", "\xEF\xBB\xBF{\n  \"device\": {\"colour\": 1}\n}\n", ":2: device.colour: unknown key\n"},
    {"UnknownStep", "{\"timeline\": [\n  {\"at\": 1, \"jump\": 3}\n]}\n", ":2: timeline[0].jump: unknown step\n"},
    {"WrongType", "{\n  \"device\": {\n    \"screen\": {\"width\": \"240\", \"height\": 320}\n  }\n}\n",
     ":3: device.screen.width: expected an integer, got a string\n"},
    {"MissingAt", "{\"timeline\": [\n  {\"at\": 1, \"exit\": true},\n  {\"screenshot\": \"a.png\"}\n]}\n",
     ":3: timeline[1].at: missing required value\n"},
    {"FromFileMissing", "{\"device\": {\"files\": [\n  {\"path\": \"\\\\data.txt\", \"from\": \"missing.txt\"}\n]}}\n",
     ":2: device.files[0].from: no such file beside the scenario: \"missing.txt\"\n"},
    {"DuplicateKey", "{\n  \"end\": 10,\n  \"end\": 20\n}\n", ":3: end: given twice\n"},
    {"TwoStepsInOneEntry", "{\"timeline\": [\n  {\"at\": 1, \"screenshot\": \"a.png\", \"exit\": true}\n]}\n",
     ":2: timeline[0].exit: cannot be given together with \"screenshot\" (one step per entry)\n"},
    {"EntryWithoutStep", "{\"timeline\": [\n  {\"at\": 1}\n]}\n", ":2: timeline[0]: needs a step: one of {steps}\n"},
    {"NegativeTime", "{\"timeline\": [\n  {\"at\": -1, \"exit\": true}\n]}\n",
     ":2: timeline[0].at: must be at least 0, got -1\n"},
    {"BadRegistryRoot", "{\"device\": {\"registry\": [\n  {\"key\": \"HKXX\\\\Soft\", \"name\": \"a\", \"dword\": 1}\n]}}\n",
     ":2: device.registry[0].key: expected a key beginning with \"HKEY_LOCAL_MACHINE\\\\\", \"HKEY_CURRENT_USER\\\\\", "
     "\"HKLM\\\\\" or \"HKCU\\\\\", got \"HKXX\\\\Soft\"\n"},
    {"DwordOutOfRange", "{\"device\": {\"registry\": [\n  {\"key\": \"HKLM\\\\Soft\", \"name\": \"a\", \"dword\": 4294967296}\n]}}\n",
     ":2: device.registry[0].dword: must be at most 4294967295, got 4294967296\n"},
    {"BadLocalTime", "{\"device\": {\n  \"localTime\": \"2009-02-30T10:00:00\"\n}}\n",
     ":2: device.localTime: expected a local date and time like \"2009-12-18T10:30:00\", got \"2009-02-30T10:00:00\"\n"},
    {"ScreenshotLeavesOutFolder", "{\"timeline\": [\n  {\"at\": 1, \"screenshot\": \"../a.png\"}\n]}\n",
     ":2: timeline[0].screenshot: expected a plain file name for a file in the output folder, got \"../a.png\"\n"},
    {"PointInDegreesWithoutDatum",
     "{\"device\": {\"files\": [{\"path\": \"\\\\p.rcm\", \"points\": [\n  {\"name\": \"A\", \"lon\": 139.7, \"lat\": 128000000}\n]}]}}\n",
     ":2: device.files[0].points[0].lon: 139.7 looks like degrees: give the point a \"datum\" (\"world\" or \"tokyo\") for "
     "degrees, or write whole arc-milliseconds\n"},
    {"PointNameCodePageLacks",
     "{\"device\": {\"files\": [{\"path\": \"\\\\p.rcm\", \"points\": [\n  {\"name\": \"Tea \u2615\", \"lon\": 503000000, \"lat\": 128000000}\n]}]}}\n",
     ":2: device.files[0].points[0].name: the name \"Tea \u2615\" has the character \"\u2615\", which code page 932 cannot hold\n"},
    {"PointBadDatum",
     "{\"device\": {\"files\": [{\"path\": \"\\\\p.rcm\", \"points\": [\n  {\"name\": \"A\", \"lon\": 139.7, \"lat\": 35.6, \"datum\": \"wgs\"}\n]}]}}\n",
     ":2: device.files[0].points[0].datum: expected \"world\" or \"tokyo\", got \"wgs\"\n"},
    {"UnknownFaultPoint", "{\"timeline\": [\n  {\"at\": 1, \"fault\": {\"call\": \"PlaySound\", \"calls\": [1]}}\n]}\n",
     ":2: timeline[0].fault.call: \"PlaySound\" is not a call the device can make fail; the fault points are {faults}\n"},
    {"DriveTrackReadBadly",
     "{\"timeline\": [{\"at\": 1, \"drive\": {\"track\": \"a.gpx\",\n  \"speedKmh\": 0,\n  \"date\": \"2009-1-1\",\n"
     "  \"trk\": 0,\n  \"from\": \"soon\",\n  \"to\": 5}},\n"
     "  {\"at\": 2, \"drive\": {\"from\": {\"lon\": 1, \"lat\": 1}, \"to\": {\"lon\": 2, \"lat\": 2}, \"seconds\": 1, "
     "\"speedKmh\": 30}}\n]}\n",
     ":2: timeline[0].drive.speedKmh: must be at least 0.1, got 0\n"
     ":3: timeline[0].drive.date: expected a date like 2009-12-18, got \"2009-1-1\"\n"
     ":4: timeline[0].drive.trk: must be at least 1, got 0\n"
     ":5: timeline[0].drive.from: expected a date-time like 2024-05-01T09:00, got \"soon\"\n"
     ":6: timeline[0].drive.to: expected a string, got a number\n"
     ":7: timeline[1].drive.speedKmh: unknown key\n"},
    {"ScreenDepthNeither16Nor24", "{\"device\": {\n  \"screen\": {\"width\": 240, \"height\": 320, \"depth\": 18}\n}}\n",
     ":2: device.screen.depth: must be 16 or 24 (bits per pixel)\n"},
    {"ProblemsInLineOrder",
     "{\n  \"timeline\": [{\"at\": \"soon\", \"exit\": true}],\n  \"device\": {\n    \"clearType\": 1\n  },\n  \"colour\": 3\n}\n",
     ":2: timeline[0].at: expected a number, got a string\n:4: device.clearType: expected true or false, got a number\n"
     ":6: colour: unknown key\n"},
};

// Holds no state of its own; each case makes its own temporary folder, so the cases do not depend
// on each other.
class BadScenarioTest : public testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarioTest, IsRefusedWithItsMessages) {
  const BadScenario& bad = GetParam();
  testsupport::TempDir dir;
  std::filesystem::path file = dir.path() / "bad.json";
  // Binary, so the bytes on disk are those of the table, the byte order mark included. The unnamed
  // stream closes at the end of the statement, before the command opens the file.
  std::ofstream(file, std::ios::binary) << bad.json;
  std::filesystem::path out = dir.path() / "out";
  // Named strings, because argv keeps pointers into them; c_str() of a temporary would be dangling
  // by the time of the call.
  std::string fileArg = file.string(), outArg = out.string();
  const char* argv[] = {"vtalarm-sim", "run", fileArg.c_str(), "--out", outArg.c_str()};
  std::ostringstream stdoutText, stderrText;
  int code = sim::cliMain(5, argv, stdoutText, stderrText);

  std::string expected;
  std::istringstream lines(bad.messages);
  // Puts the file's path in front of each line: ":3: ends: unknown key" becomes the path followed
  // by that text. The table can thus be written without knowing the temporary folder.
  for (std::string line; std::getline(lines, line);) expected += file.string() + line + "\n";
  std::string steps;
  // Joins the names with ", " and none in front of the first. Asking the program for them keeps
  // the table right when a step kind is added.
  for (const std::string& name : sim::stepKindNames()) steps += (steps.empty() ? "" : ", ") + name;
  // 7 is the length of "{steps}". Just the first mark is replaced, so a row may hold one.
  if (size_t at = expected.find("{steps}"); at != std::string::npos) expected.replace(at, 7, steps);
  // The same for "{faults}", which is 8 characters long.
  if (size_t at = expected.find("{faults}"); at != std::string::npos) expected.replace(at, 8, dev::faultPointList());
  EXPECT_EQ(code, 2);
  // Compares everything, so a missing, extra or misplaced message fails the test, as does a
  // changed word.
  EXPECT_EQ(stderrText.str(), expected);
  EXPECT_EQ(stdoutText.str(), "");
  // The output folder did not exist before, so its absence shows that the refusal came before any
  // output was prepared.
  EXPECT_FALSE(std::filesystem::exists(out)) << "nothing may run for a bad scenario";
}

// Names each case after its row, so a failure shows "NotJson" and not a number, and one row can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Scenarios, BadScenarioTest, testing::ValuesIn(BAD_SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadCommandLine, GivesExitCodeTwo) {
  // In turn: no command, a command without its scenario, an unknown option and an unknown command.
  const std::vector<std::vector<const char*>> lines = {
      {"vtalarm-sim"},
      {"vtalarm-sim", "run"},
      {"vtalarm-sim", "run", "a.json", "--bogus"},
      {"vtalarm-sim", "fly"},
  };
  for (const auto& argv : lines) {
    std::ostringstream out, err;
    // The last argument labels the failure, which is enough to tell the four lines apart.
    EXPECT_EQ(sim::cliMain(static_cast<int>(argv.size()), argv.data(), out, err), 2) << argv.back();
    // Just asks that something is said; the wording is left open.
    EXPECT_NE(err.str(), "") << argv.back();
  }
}

TEST(BadCommandLine, UnreadableScenarioGivesExitCodeTwo) {
  testsupport::TempDir dir;
  std::string missing = (dir.path() / "none.json").string();
  const char* argv[] = {"vtalarm-sim", "run", missing.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(sim::cliMain(3, argv, out, err), 2);
  // Begins with the file's path and has no program name in front, the same form as the messages
  // for bad content above.
  EXPECT_EQ(err.str(), missing + ": cannot be read: No such file or directory\n");
}

// The scenarios shipped in scenarios/ stay valid as the format grows.
TEST(ShippedScenarios, AllLoad) {
  std::filesystem::path folder = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios";
  int count = 0;
  // Does not go into subfolders, so just the files directly in scenarios/ are loaded.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    try {
      // Loads by path, so "from" files are looked for beside each scenario. Nothing is played.
      sim::loadScenario(entry.path());
    } catch (const sim::ScenarioError& e) {
      // Records the failure and goes on, so one run of the test lists each scenario that no longer
      // loads.
      ADD_FAILURE() << e.what();
    }
  }
  // Without this the test would pass with nothing checked if the folder held no .json file.
  EXPECT_GE(count, 1);
}

}  // namespace
