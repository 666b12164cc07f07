// selection_test.cpp - the selected point in the label, the question box,
// and the hand-off to the stand-in host: its order (question, end of the
// running host with its waits, registry values, start), the answers, and
// what happens without a selection, a host window, a registry key or a
// host that ends.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "kernel/processes.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "points/selection.h"
#include "event_match.h"
#include "points_fixture.h"
#include "programs/host/host.h"
#include "user/modal.h"

using pointstest::labelUtf8;
using pointstest::makeToolControls;
using pointstest::setRows;

namespace {

constexpr const char16_t* HOST_EXE = u"\\Program Files\\Tessarine\\VontraD10.exe";
constexpr const char16_t* HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";
constexpr const char* RCM = "\\My Documents\\pts.rcm";
constexpr const char* TOKYO_ROW = "東京駅,503999999,128000000";
constexpr const char* TOKYO_QUESTION =
    "選択地点を表示します\n\n東京駅\n503999999\n128000000\n\n目的地に設定しますか?\n";
constexpr const char* POINT_COMMAND = "\"\\My Documents\\pts.rcm\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0";
constexpr const char* FILE_COMMAND = "\"\\My Documents\\pts.rcm\"";

using testsupport::ExpectedEvent;
using testsupport::matchesSequence;

// The events of the hand-off: the boxes, posted messages, the host's end,
// registry writes and program starts.
const testsupport::EventFilter HANDOFF_EVENTS =
    testsupport::pick({"box", "post", {"processExit", {{"process", "host"}}}, "registry", "process"});

ExpectedEvent box(double t, const char* answer) { return {t, "box", {{"answer", answer}}}; }
ExpectedEvent hostDestroyPosted(double t) {
  return {t, "post", {{"class", "Afx_VTD_MAINWND_"}, {"message", "WM_DESTROY"}}};
}
ExpectedEvent hostExit(double t) { return {t, "processExit", {{"process", "host"}}}; }
ExpectedEvent registry(double t, const char* name, int64_t value) {
  return {t, "registry", {{"name", name}, {"value", value}}};
}
ExpectedEvent start(double t, const char* commandLine) { return {t, "process", {{"commandLine", commandLine}}}; }

class SelectionTest : public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    host::installHostProgram();
    dev::writeDeviceFile(HOST_EXE, std::string(600000, 'x'));
    dev::registryCreateKey(HKEY_CURRENT_USER, HOST_KEY);
  }

  void startRunningHost(std::optional<double> closeDelay) {
    host::hostState().closeDelay = closeDelay;
    ASSERT_EQ(dev::runProgram(HOST_EXE), 0);
    ASSERT_NE(FindWindowW(u"Afx_VTD_MAINWND_", nullptr), nullptr);
  }

  static void answer(const std::string& how) {
    dev::Answer a;
    a.match = u"選択地点を表示します";
    a.answer = how;
    a.afterMs = 1000;
    dev::addAnswer(a);
  }

  // Runs body as the tool with its controls, the host found and the file
  // loaded, rows set and the first one selected.
  void asTool(std::vector<std::string> rows, int selected, std::function<void()> body) {
    runNative([&] {
      makeToolControls();
      wsprintfW(AppState.hostExePath, u"%s", HOST_EXE);
      std::u16string rcm = dev::utf16(RCM);
      wsprintfW(AppState.rcmPath, u"%s", rcm.c_str());
      setRows(rows);
      SendMessageW(AppState.pointList, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
      body();
      return 0;
    });
  }
};

}  // namespace

TEST_F(SelectionTest, LabelShowsTheSelectedCoordinates) {
  struct LabelCase {
    std::vector<std::string> rows;
    int selected;
    std::string label;
  };
  const LabelCase cases[] = {
      {{TOKYO_ROW}, 0, "503999999,128000000"},
      {{TOKYO_ROW, "大阪,487000000,124000000"}, 1, "487000000,124000000"},
      {{TOKYO_ROW}, -1, "******,******"},
      {{",503999999,128000000"}, 0, "503999999,128000000"},
      {{"A,B,503999999,83893770"}, 0, "503999999,83893770"},
      {{"not a point row"}, 0, "******,******"},
  };
  for (const LabelCase& c : cases) {
    asTool(c.rows, c.selected, [&] {
      showSelectedCoordinates();
      EXPECT_EQ(labelUtf8(AppState.coordLabel), c.label) << c.rows[0];
    });
  }
}

TEST_F(SelectionTest, YesEndsTheHostWritesTheDestinationAndStartsIt) {
  startRunningHost(2.5);
  answer("yes");
  asTool({TOKYO_ROW}, 0, [] { offerSelectedPoint(); });
  // The box opens at 0 s (its event) and is answered at 1 s; the host ends
  // 2.5 s after WM_DESTROY, seen by the third look after a second's sleep
  // each.
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {
      box(0.0, "yes"),
      hostDestroyPosted(1.0),
      hostExit(3.5),
      registry(4.0, "TLATV8", 128000000),
      registry(4.0, "TLONV8", 503999999),
      start(4.0, POINT_COMMAND),
  }));
  std::vector<dev::Json> boxes = eventsNamed("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], TOKYO_QUESTION);
  EXPECT_EQ(boxes[0]["caption"], "ヴォントラAlarm");
  // The new host read its command line and destination, and shows the point.
  host::HostState& h = host::hostState();
  EXPECT_EQ(dev::utf8(h.file), RCM);
  EXPECT_EQ(h.destLat, 128000000);
  EXPECT_EQ(h.destLon, 503999999);
  EXPECT_EQ(h.lon, 503999999);
  EXPECT_EQ(h.lat, 128000000);
  EXPECT_EQ(GetForegroundWindow(), h.mainWindow);
}

TEST_F(SelectionTest, NoCentresWithoutDestinationAndCancelDoesNothing) {
  startRunningHost(1.0);
  answer("no");
  answer("cancel");
  asTool({TOKYO_ROW}, 0, [] {
    offerSelectedPoint();
    offerSelectedPoint();
  });
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {
      box(0.0, "no"),
      hostDestroyPosted(1.0),
      hostExit(2.0),
      registry(2.0, "TLATV8", 0),
      registry(2.0, "TLONV8", 0),
      start(2.0, POINT_COMMAND),
      box(2.0, "cancel"),
  }));
}

// With no row selected the host is started with the file alone, and the
// running host is not ended first; menu command 40004 is the same call.
TEST_F(SelectionTest, NoSelectionStartsTheHostWithTheFileOnly) {
  startRunningHost(1.0);
  asTool({TOKYO_ROW}, -1, [] {
    offerSelectedPoint();
    startHost(0, 0, 2);
  });
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {
      registry(0.0, "TLATV8", 0), registry(0.0, "TLONV8", 0), start(0.0, FILE_COMMAND),
      registry(0.0, "TLATV8", 0), registry(0.0, "TLONV8", 0), start(0.0, FILE_COMMAND),
  }));
}

TEST_F(SelectionTest, WithoutHostWindowOrRegistryKeyTheStartGoesOn) {
  dev::registryDeleteKey(HKEY_CURRENT_USER, HOST_KEY);
  answer("yes");
  asTool({",503999999,128000000"}, 0, [] { offerSelectedPoint(); });
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {
      box(0.0, "yes"),
      start(1.0, POINT_COMMAND),
  }));
  EXPECT_EQ(eventsNamed("box")[0]["text"], "選択地点を表示します\n\n\n503999999\n128000000\n\n目的地に設定しますか?\n");
  EXPECT_FALSE(dev::registryKeyExists(HKEY_CURRENT_USER, HOST_KEY));
}

// A host that never ends: the tool stops waiting after ten seconds and
// neither writes the destination nor starts a second copy.
TEST_F(SelectionTest, HostThatNeverEndsIsLeftRunning) {
  startRunningHost(std::nullopt);
  DWORD running = host::hostState().pid;
  answer("yes");
  asTool({TOKYO_ROW}, 0, [] { offerSelectedPoint(); });
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {
      box(0.0, "yes"),
      hostDestroyPosted(1.0),
  }));
  EXPECT_EQ(d().now(), 11000u);
  EXPECT_EQ(host::hostState().pid, running);
  EXPECT_TRUE(d().process(running)->running);
}

TEST_F(SelectionTest, RowsThatDoNotSplitAreNotOffered) {
  startRunningHost(1.0);
  asTool({"not a point row"}, 0, [] { offerSelectedPoint(); });
  EXPECT_TRUE(matchesSequence(d().events, HANDOFF_EVENTS, {}));
}

TEST_F(SelectionTest, MissingHostExecutableOrFileStillTriesTheStart) {
  answer("yes");
  asTool({"A,B,503999999,128000000"}, 0, [] {
    AppState.hostExePath[0] = 0;
    AppState.rcmPath[0] = 0;
    offerSelectedPoint();
  });
  std::vector<dev::Json> starts = eventsNamed("process");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["ok"], false);
  EXPECT_EQ(starts[0]["commandLine"], "\"\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0");
  EXPECT_EQ(eventsNamed("box")[0]["text"], "選択地点を表示します\n\nA,B\n503999999\n128000000\n\n目的地に設定しますか?\n");
}
