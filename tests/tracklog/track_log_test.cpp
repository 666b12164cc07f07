// track_log_test.cpp - switching the track log on and off, its file name
// from the local time, the line format and file encoding, and lines that
// cannot be written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_state.h"
#include "device_fixture.h"
#include "kernel/storage.h"
#include "tracklog/track_log.h"
#include "user/modal.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// Drives the track log through the global AppState on a simulated device and checks what comes
// out: the file's bytes, the recorded events and the state fields. A test sets the start time,
// queues answers for the boxes it will open, then toggles and writes inside runTool, where Sleep
// moves the clock. Files are mostly read back after the run. The final backslash here matters,
// because folder and file name are simply joined.
const std::u16string LOG_FOLDER = u"\\Storage Card\\Log\\";

// Each test starts with reset state and an existing log folder; a test about another folder calls
// setLogFolder again before it runs the tool.
class TrackLogTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    resetAppState();
    dev::makeDeviceFolder(LOG_FOLDER);
    setLogFolder(LOG_FOLDER);
  }
  void TearDown() override {
    resetAppState();
    DeviceFixture::TearDown();
  }

  // Copies without a length check, so the folder must be shorter than AppState.logFolder to leave
  // room for the terminator.
  static void setLogFolder(const std::u16string& folder) {
    std::copy(folder.begin(), folder.end(), AppState.logFolder);
    AppState.logFolder[folder.size()] = 0;
  }
  // Sets the local time at t = 0; call before anything reads the clock.
  void startAt(const std::string& iso) { d().config.localTime = iso; }
  // The switch-on box is answered at once.
  static void answerNoticeAtOnce() {
    dev::Answer ok;
    ok.match = u"軌跡ログ";
    ok.answer = "ok";
    // With no delay the box uses up no clock time, so the line times are the start time plus the
    // Sleeps.
    ok.afterMs = 0;
    dev::addAnswer(ok);
  }
  // Runs body with a main window to own the boxes.
  void runTool(const std::function<void()>& body) {
    runNative([&] {
      AppState.mainWindow = testsupport::makeMainWindow({.className = u"VTALM"});
      body();
      return 0;
    });
  }
  static std::string name() { return dev::utf8(AppState.trackLogName); }
  // Looks in LOG_FOLDER whatever setLogFolder was given, so tests that change the folder read by
  // full path. An empty result means there is no such file.
  std::optional<std::string> logFile(const std::string& fileName) {
    return dev::readDeviceFile(LOG_FOLDER + dev::utf16(fileName));
  }
};

}  // namespace

TEST_F(TrackLogTest, SwitchOnNamesTheFileAndShowsItSwitchOffKeepsTheName) {
  startAt("2010-01-05T07:08:09");
  runTool([&] {
    toggleTrackLog();
    EXPECT_EQ(AppState.trackLogEnabled, 1);
    EXPECT_EQ(name(), "100105_070809.CSV");
    toggleTrackLog();
    EXPECT_EQ(AppState.trackLogEnabled, 0);
    EXPECT_EQ(name(), "100105_070809.CSV");
  });
  auto boxes = eventsNamed("box");
  // One box for two toggles: switching on shows it, switching off shows none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "軌跡ログ書き込みを実行します\nログファイル名:\n100105_070809.CSV");
  EXPECT_EQ(boxes[0]["caption"], "ヴォントラAlarm");
  EXPECT_EQ(boxes[0]["answer"], "ok");
  // The file is made by the first line, not by the switch-on.
  EXPECT_FALSE(logFile("100105_070809.CSV"));
}

TEST_F(TrackLogTest, TheFileNameFollowsTheYearWhateverItsDigits) {
  struct Case {
    const char* localTime;
    const char* fileName;
  };
  // The year part is the year minus 2000, padded to two places: 2009 gives 09, 1999 gives -1 and
  // 2100 gives 100, which makes that name one character longer.
  for (const Case& c : {Case{"2009-12-18T10:30:05", "091218_103005.CSV"}, Case{"1999-12-31T23:59:59", "-11231_235959.CSV"},
                        Case{"2100-01-01T00:00:00", "1000101_000000.CSV"}}) {
    SCOPED_TRACE(c.localTime);
    // A new device for each case, so that startAt again comes before the first reading of the
    // clock.
    makeDevice();
    resetAppState();
    startAt(c.localTime);
    answerNoticeAtOnce();
    runTool([] { toggleTrackLog(); });
    EXPECT_EQ(name(), c.fileName);
  }
}

TEST_F(TrackLogTest, LinesAreDateTimeTwoDashesAndCoordinatesInCodePageTextWithCrLf) {
  startAt("2009-12-18T10:30:00");
  answerNoticeAtOnce();
  runTool([&] {
    toggleTrackLog();
    // The file name keeps the switch-on time, 10:30:00, while a line carries the time it is
    // written: 10:30:05 after this wait and 10:30:06 after the next.
    Sleep(5000);
    AppState.currentLon = 503068860;
    AppState.currentLat = 128482120;
    writeTrackLogLine();
    Sleep(1000);
    AppState.currentLon = -5;
    AppState.currentLat = -128482120;
    writeTrackLogLine();
  });
  // Plain ASCII with CRLF, no byte-order mark: what a PC reads as CSV.
  EXPECT_EQ(logFile("091218_103000.CSV"),
            "09/12/18,10:30:05,-,-,503068860,128482120\r\n"
            "09/12/18,10:30:06,-,-,-5,-128482120\r\n");
  auto lines = eventsNamed("file");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"], "\\Storage Card\\Log\\091218_103000.CSV");
  EXPECT_EQ(lines[0]["line"], "09/12/18,10:30:05,-,-,503068860,128482120");
}

TEST_F(TrackLogTest, AMissingFolderDropsTheLineKeepsTheLogOnAndAFolderThatAppearsGetsTheNext) {
  startAt("2009-12-18T10:30:00");
  answerNoticeAtOnce();
  setLogFolder(u"\\Storage Card\\Later\\");
  runTool([&] {
    toggleTrackLog();
    AppState.currentLon = 1;
    AppState.currentLat = 2;
    writeTrackLogLine();
    EXPECT_EQ(AppState.trackLogEnabled, 1);
    EXPECT_TRUE(eventsNamed("box").size() == 1u);  // no message for the lost line
    dev::makeDeviceFolder(u"\\Storage Card\\Later");
    Sleep(1000);
    writeTrackLogLine();
  });
  EXPECT_EQ(dev::readDeviceFile(u"\\Storage Card\\Later\\091218_103000.CSV"), "09/12/18,10:30:01,-,-,1,2\r\n");
  // The lost line leaves no event either; only the one written at 10:30:01 is recorded.
  EXPECT_EQ(eventsNamed("file").size(), 1u);
}

TEST_F(TrackLogTest, AFolderWithoutFinalBackslashPrefixesTheName) {
  startAt("2009-12-18T10:30:00");
  answerNoticeAtOnce();
  setLogFolder(u"\\Storage Card\\Log");
  runTool([&] {
    toggleTrackLog();
    AppState.currentLon = 1;
    AppState.currentLat = 2;
    writeTrackLogLine();
  });
  // No separator is added, so the file lands beside the Log folder, with the folder's name as the
  // start of its own.
  EXPECT_TRUE(dev::deviceFileExists(u"\\Storage Card\\Log091218_103000.CSV"));
}

TEST_F(TrackLogTest, TwoSwitchOnsInOneSecondShareTheFile) {
  startAt("2009-12-18T10:30:00");
  answerNoticeAtOnce();
  answerNoticeAtOnce();
  runTool([&] {
    AppState.currentLon = 1;
    AppState.currentLat = 2;
    toggleTrackLog();
    writeTrackLogLine();
    toggleTrackLog();
    // Half a second stays within 10:30:00, so the second switch-on builds the same name and its
    // line is added after the first instead of replacing it.
    Sleep(500);
    toggleTrackLog();
    writeTrackLogLine();
  });
  EXPECT_EQ(logFile("091218_103000.CSV"), "09/12/18,10:30:00,-,-,1,2\r\n09/12/18,10:30:00,-,-,1,2\r\n");
}
