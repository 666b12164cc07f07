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

// The events of the hand-off, in order, as "name detail" lines with their
// times in milliseconds.
struct Act {
  uint64_t ms;
  std::string what;
  bool operator==(const Act&) const = default;
};

void PrintTo(const Act& a, std::ostream* os) { *os << a.ms << " " << a.what; }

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

  std::vector<Act> acts() {
    std::vector<Act> out;
    for (const dev::Json& e : d().events) {
      uint64_t ms = static_cast<uint64_t>(e["t"].get<double>() * 1000.0 + 0.5);
      std::string name = e["event"];
      if (name == "box") out.push_back({ms, "box " + e["answer"].get<std::string>()});
      else if (name == "post") out.push_back({ms, "post " + e["class"].get<std::string>() + " " + e["message"].dump()});
      else if (name == "processExit" && e["process"] == "host") out.push_back({ms, "exit " + e["process"].get<std::string>()});
      else if (name == "registry") out.push_back({ms, "registry " + e["name"].get<std::string>() + "=" + e["value"].dump()});
      else if (name == "process") out.push_back({ms, "start " + e["commandLine"].get<std::string>()});
    }
    return out;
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
  std::vector<Act> expected = {
      {0, "box yes"},
      {1000, "post Afx_VTD_MAINWND_ \"WM_DESTROY\""},
      {3500, "exit host"},
      {4000, "registry TLATV8=128000000"},
      {4000, "registry TLONV8=503999999"},
      {4000, std::string("start ") + POINT_COMMAND},
  };
  EXPECT_EQ(acts(), expected);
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
  std::vector<Act> expected = {
      {0, "box no"},
      {1000, "post Afx_VTD_MAINWND_ \"WM_DESTROY\""},
      {2000, "exit host"},
      {2000, "registry TLATV8=0"},
      {2000, "registry TLONV8=0"},
      {2000, std::string("start ") + POINT_COMMAND},
      {2000, "box cancel"},
  };
  EXPECT_EQ(acts(), expected);
}

// With no row selected the host is started with the file alone, and the
// running host is not ended first; menu command 40004 is the same call.
TEST_F(SelectionTest, NoSelectionStartsTheHostWithTheFileOnly) {
  startRunningHost(1.0);
  asTool({TOKYO_ROW}, -1, [] {
    offerSelectedPoint();
    startHost(0, 0, 2);
  });
  std::vector<Act> expected = {
      {0, "registry TLATV8=0"}, {0, "registry TLONV8=0"}, {0, std::string("start ") + FILE_COMMAND},
      {0, "registry TLATV8=0"}, {0, "registry TLONV8=0"}, {0, std::string("start ") + FILE_COMMAND},
  };
  EXPECT_EQ(acts(), expected);
}

TEST_F(SelectionTest, WithoutHostWindowOrRegistryKeyTheStartGoesOn) {
  dev::registryDeleteKey(HKEY_CURRENT_USER, HOST_KEY);
  answer("yes");
  asTool({",503999999,128000000"}, 0, [] { offerSelectedPoint(); });
  std::vector<Act> expected = {
      {0, "box yes"},
      {1000, std::string("start ") + POINT_COMMAND},
  };
  EXPECT_EQ(acts(), expected);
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
  std::vector<Act> expected = {
      {0, "box yes"},
      {1000, "post Afx_VTD_MAINWND_ \"WM_DESTROY\""},
  };
  EXPECT_EQ(acts(), expected);
  EXPECT_EQ(d().now(), 11000u);
  EXPECT_EQ(host::hostState().pid, running);
  EXPECT_TRUE(d().process(running)->running);
}

TEST_F(SelectionTest, RowsThatDoNotSplitAreNotOffered) {
  startRunningHost(1.0);
  asTool({"not a point row"}, 0, [] { offerSelectedPoint(); });
  EXPECT_EQ(acts(), std::vector<Act>{});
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
