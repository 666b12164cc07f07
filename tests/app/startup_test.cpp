// startup_test.cpp - what start-up discovers, as a table of scenarios: each
// case sets the device up, the real tool starts, and the `state` event at
// 2 s (after the initial dialog and the option file) must hold the listed
// AppState fields.
#include <gtest/gtest.h>

#include <string>

#include "tool_support.h"

namespace {

using apptest::Json;

struct DiscoveryCase {
  const char* name;
  const char* device;  // merged into the scenario's device object
  const char* expect;  // AppState fields the state event must hold
};

// Files beside the tool lie in \Program Files\vtalarm.
const DiscoveryCase CASES[] = {
    // Scale.
    {"Width479IsScale1", R"({"screen": {"width": 479, "height": 640}})", R"({"scale": 1, "screenWidth": 479})"},
    {"Width480IsScale2", R"({"screen": {"width": 480, "height": 640}})", R"({"scale": 2, "screenHeight": 640})"},

    // Storage-card folder.
    {"CardFolderFromRegistry", R"({"storageCard": "Storage Card"})", R"({"cardName": "Storage Card"})"},
    {"CardValueWithoutFolderIsInternal",
     R"({"registry": [{"key": "HKLM\\System\\StorageManager\\Profiles\\SDMemory", "name": "Folder",
                      "string": "Storage Card"}]})",
     R"({"cardName": "内部ストレージ"})"},
    {"NoCardValueIsInternal", R"({})", R"({"cardName": "内部ストレージ"})"},
    // An empty value would name the root folder; it counts as missing.
    {"EmptyCardValueIsInternal",
     R"({"registry": [{"key": "HKLM\\System\\StorageManager\\Profiles\\SDMemory", "name": "Folder",
                      "string": ""}]})",
     R"({"cardName": "内部ストレージ"})"},
    // A value that is no string counts as missing too.
    {"NumericCardValueIsInternal",
     R"({"registry": [{"key": "HKLM\\System\\StorageManager\\Profiles\\SDMemory", "name": "Folder",
                      "dword": 5}]})",
     R"({"cardName": "内部ストレージ"})"},

    // The card name file, and the host search under the name it gives.
    {"CardNameFileReplacesCardAndMovesHostSearch",
     R"({"storageCard": "Storage Card",
         "files": [{"path": "\\Program Files\\vtalarm\\cardname.txt", "text": "SD\r\nignored\r\n"},
                   {"path": "\\SD\\Program Files\\Tessarine\\VontraD9.exe", "size": 10},
                   {"path": "\\Storage Card\\Program Files\\Tessarine\\VontraD11.exe", "size": 10}]})",
     R"({"cardName": "SD", "hostExePath": "\\SD\\Program Files\\Tessarine\\VontraD9.exe", "hostEdition": 1})"},
    {"CardNameFileWithEmptyFirstLineChangesNothing",
     R"({"storageCard": "Storage Card",
         "files": [{"path": "\\Program Files\\vtalarm\\cardname.txt", "text": "\nSD\n"}]})",
     R"({"cardName": "Storage Card"})"},
    {"CardNameFileInCodePage932", R"({"files": [{"path": "\\Program Files\\vtalarm\\cardname.txt",
                                                  "from": "cardname_cp932.txt"}]})",
     R"({"cardName": "ＳＤカード"})"},
    // Text mode reads code page 932 and looks for no byte-order mark, as the
    // platform's C library: a UTF-8 file gives a garbled name.
    {"CardNameFileInUtf8IsReadAsCodePage932",
     R"({"files": [{"path": "\\Program Files\\vtalarm\\cardname.txt", "text": "\uFEFFカード 1\n"}]})",
     R"({"cardName": "・ｿ繧ｫ繝ｼ繝・ 1"})"},

    // Host search order: the highest version wins; at equal versions the card.
    {"MainStoreVersion10BeatsCardVersion9",
     R"({"storageCard": "Storage Card",
         "files": [{"path": "\\Storage Card\\Program Files\\Tessarine\\VontraD9.exe", "size": 10},
                   {"path": "\\Program Files\\Tessarine\\VontraD10.exe", "size": 10}]})",
     R"({"hostExePath": "\\Program Files\\Tessarine\\VontraD10.exe"})"},
    {"CardWinsAtEqualVersion",
     R"({"storageCard": "Storage Card",
         "files": [{"path": "\\Storage Card\\Program Files\\Tessarine\\VontraD10.exe", "size": 10},
                   {"path": "\\Program Files\\Tessarine\\VontraD10.exe", "size": 10},
                   {"path": "\\Program Files\\Tessarine\\VontraD8.exe", "size": 10}]})",
     R"({"hostExePath": "\\Storage Card\\Program Files\\Tessarine\\VontraD10.exe"})"},
    {"OtherFileNamesAreNoHost",
     R"({"files": [{"path": "\\Program Files\\Tessarine\\VontraD12.exe", "size": 10},
                   {"path": "\\Program Files\\Tessarine\\VontraD7.exe", "size": 10}]})",
     R"({"hostExePath": "", "hostEdition": 0})"},

    // Edition by size.
    {"Edition1AtExactly500000Bytes", R"({"files": [{"path": "\\Program Files\\Tessarine\\VontraD10.exe", "size": 500000}]})",
     R"({"hostEdition": 1})"},
    {"Edition2At500001Bytes", R"({"files": [{"path": "\\Program Files\\Tessarine\\VontraD10.exe", "size": 500001}]})",
     R"({"hostEdition": 2})"},
    {"Edition0WithoutHost", R"({})", R"({"hostExePath": "", "hostEdition": 0})"},

    // Log folder: the host's registry, then the map path file.
    {"LogFolderFromMnamv8",
     R"({"registry": [{"key": "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD", "name": "MNAMV8",
                      "string": "\\SD\\Maps\\main.dat"}]})",
     R"({"logFolder": "\\SD\\Maps\\Map\\"})"},
    {"MissingMnamv8GivesToolFolder", R"({})", R"({"logFolder": "\\Program Files\\vtalarm\\"})"},
    {"Mnamv8WithoutBackslashGivesToolFolder",
     R"({"registry": [{"key": "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD", "name": "MNAMV8",
                      "string": "main.dat"}]})",
     R"({"logFolder": "\\Program Files\\vtalarm\\"})"},
    {"MapPathFileWithFinalBackslash",
     R"({"registry": [{"key": "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD", "name": "MNAMV8",
                      "string": "\\SD\\Maps\\main.dat"}],
         "files": [{"path": "\\Program Files\\vtalarm\\mappath.txt", "text": "\\Storage Card\\Log\\\r\n"}]})",
     R"({"logFolder": "\\Storage Card\\Log\\"})"},
    {"MapPathFileWithoutFinalBackslashIsTakenAsItStands",
     R"({"files": [{"path": "\\Program Files\\vtalarm\\mappath.txt", "text": "\\Storage Card\\Log"}]})",
     R"({"logFolder": "\\Storage Card\\Log"})"},
    {"MapPathFileKeepsSpaces", R"({"files": [{"path": "\\Program Files\\vtalarm\\mappath.txt", "text": " \\L og\\ \n"}]})",
     R"({"logFolder": " \\L og\\ "})"},
    {"MapPathFileWithEmptyFirstLineChangesNothing",
     R"({"registry": [{"key": "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD", "name": "MNAMV8",
                      "string": "\\SD\\main.dat"}],
         "files": [{"path": "\\Program Files\\vtalarm\\mappath.txt", "text": "\r\n\\Other\\\r\n"}]})",
     R"({"logFolder": "\\SD\\Map\\"})"},

    // The option file.
    {"OptionLines1001", R"({"files": [{"path": "\\Program Files\\vtalarm\\vta.txt", "text": "1\n0\n0\n1\n"}]})",
     R"({"alarmSoundEnabled": 1, "keyOptionEnabled": 0, "powerOptionEnabled": 1, "trackLogEnabled": 0})"},
    {"OptionLineAbcCountsAsZero", R"({"files": [{"path": "\\Program Files\\vtalarm\\vta.txt", "text": "abc\n1\n 7\n-2\n"}]})",
     R"({"alarmSoundEnabled": 0, "keyOptionEnabled": 1, "powerOptionEnabled": 1})"},
    {"OptionEmptyLinesCountAsZero", R"({"files": [{"path": "\\Program Files\\vtalarm\\vta.txt", "text": "\r\n\r\n\r\n\r\n"}]})",
     R"({"alarmSoundEnabled": 0, "keyOptionEnabled": 0, "powerOptionEnabled": 0})"},
    {"OptionLinesMissingChangeNothing", R"({"files": [{"path": "\\Program Files\\vtalarm\\vta.txt", "text": "1\n1\n0"}]})",
     R"({"alarmSoundEnabled": 1, "keyOptionEnabled": 0, "powerOptionEnabled": 1})"},
    {"OptionLineFiveIsNeverRead", R"({"files": [{"path": "\\Program Files\\vtalarm\\vta.txt", "text": "1\n1\n1\n1\n0\n0\n"}]})",
     R"({"alarmSoundEnabled": 1, "keyOptionEnabled": 1, "powerOptionEnabled": 1})"},
    {"NoOptionFileLeavesAllOn", R"({})", R"({"alarmSoundEnabled": 1, "keyOptionEnabled": 1, "powerOptionEnabled": 1})"},
};

void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; }

class Discovery : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, StateHoldsWhatStartUpFound) {
  const DiscoveryCase& c = GetParam();
  sim::RunResult run = apptest::play(apptest::toolScenario(Json::parse(c.device)));
  ASSERT_EQ(run.status, 0) << run.problem;
  EXPECT_EQ(run.programExitCode, 0);
  Json state = apptest::firstState(run);
  ASSERT_TRUE(state.is_object()) << "no state event";
  Json expect = Json::parse(c.expect);
  for (auto& [field, value] : expect.items()) EXPECT_EQ(state[field], value) << field;
}

INSTANTIATE_TEST_SUITE_P(StartUp, Discovery, testing::ValuesIn(CASES), caseName);

// Texts longer than the fields: a line of 300 units is cut to the 255 a
// field holds; a 300-unit option line is read to its end, so its rest is
// not taken for line 2 (which would switch the key option off here and
// leave the power option on).
TEST(StartUpLongValues, AreCutToTheFieldAndNeverSpillIntoTheNextLine) {
  std::string longPath = "\\" + std::string(299, 'L');
  std::string longOption = std::string(300, '1');
  Json device = {{"files",
                  {{{"path", "\\Program Files\\vtalarm\\mappath.txt"}, {"text", longPath + "\n"}},
                   {{"path", "\\Program Files\\vtalarm\\cardname.txt"}, {"text", std::string(400, 'C')}},
                   {{"path", "\\Program Files\\vtalarm\\vta.txt"}, {"text", longOption + "\n0\n1\n0\n"}}}}};
  sim::RunResult run = apptest::play(apptest::toolScenario(device));
  ASSERT_EQ(run.status, 0) << run.problem;
  Json state = apptest::firstState(run);
  EXPECT_EQ(state["logFolder"], longPath.substr(0, 255));
  EXPECT_EQ(state["cardName"], std::string(255, 'C'));
  EXPECT_EQ(state["alarmSoundEnabled"], 1);
  EXPECT_EQ(state["keyOptionEnabled"], 1);
  EXPECT_EQ(state["powerOptionEnabled"], 0);
}

// A registry text longer than the 255-byte limit counts as missing: the
// card falls back and the log folder comes from the tool's folder.
TEST(StartUpLongValues, RegistryTextsPastTheLimitCountAsMissing) {
  std::string longName(130, 'N');  // 260 bytes and a terminator
  Json device = {
      {"storageCard", longName},
      {"registry",
       {{{"key", "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD"},
         {"name", "MNAMV8"},
         {"string", "\\" + longName + "\\x"}}}}};
  sim::RunResult run = apptest::play(apptest::toolScenario(device));
  ASSERT_EQ(run.status, 0) << run.problem;
  Json state = apptest::firstState(run);
  EXPECT_EQ(state["cardName"], "内部ストレージ");
  EXPECT_EQ(state["logFolder"], "\\Program Files\\vtalarm\\");
}

// The option file switches the check marks off with the options, after the
// initial dialog; items whose line is not 0 keep their marks.
TEST(StartUpOptionFile, UnchecksTheItemsOfTheOptionsItSwitchesOff) {
  Json device = {{"files", {{{"path", "\\Program Files\\vtalarm\\vta.txt"}, {"text", "0\n0\n1\n0\n"}}}}};
  sim::RunResult run = apptest::play(apptest::toolScenario(device));
  ASSERT_EQ(run.status, 0) << run.problem;
  std::vector<Json> marks;
  for (const Json& e : apptest::named(run.events, "menu"))
    if (e["id"] != 40009) marks.push_back(e);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]["id"], 40010);
  EXPECT_EQ(marks[0]["checked"], false);
  EXPECT_EQ(marks[1]["id"], 40016);
  EXPECT_EQ(marks[1]["checked"], false);
  std::vector<Json> dialogs = apptest::named(run.events, "dialog");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_LT(dialogs[0]["t"].get<double>(), marks[0]["t"].get<double>()) << "the option file comes after the dialog";
}

}  // namespace
