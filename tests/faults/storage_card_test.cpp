// storage_card_test.cpp - the storage card that holds the track log taken
// out while the log runs and put back: between ticks, and inside a tick
// right before the line is written. No line written before is lost or
// changed, the ticks of the gap write nothing and stop nothing, and the
// lines after the card is back go on in the same file.
#include <gtest/gtest.h>

#include "fault_support.h"
#include "kernel/storage.h"

using namespace faulttest;

namespace {

constexpr double CARD_OUT = 6.5;
constexpr double CARD_BACK = 12.5;
constexpr double END = 18;

struct CardCase {
  const char* what;
  bool insideTick;  // taken out on the indicator read of the first tick after CARD_OUT
};

class StorageCardTest : public ::testing::TestWithParam<CardCase> {};

}  // namespace

TEST_P(StorageCardTest, LinesWrittenBeforeStayAndLoggingGoesOn) {
  Json timeline = trackLogOn(1.2);
  timeline.push_back({{"at", 2},
                      {"drive",
                       {{"from", {{"lon", 503068860}, {"lat", 128482120}}},
                        {"to", {{"lon", 503088860}, {"lat", 128502120}}},
                        {"seconds", 15}}}});
  timeline.push_back({{"at", 17.5}, {"state", true}});
  testsupport::TempDir out;
  bool inside = GetParam().insideTick;
  bool removed = false;
  Actions actions = {{CARD_BACK, [] { dev::setFolderRemoved(CARD_FOLDER, false); }}};
  if (!inside) actions.push_back({CARD_OUT, [] { dev::setFolderRemoved(CARD_FOLDER, true); }});
  PixelHook hook = [&](HDC, int x, int y) {
    // (220, 31) is the indicator probe, read just before the log line.
    if (inside && !removed && x == 220 && y == 31 && dev::device().now() >= CARD_OUT * 1000) {
      dev::setFolderRemoved(CARD_FOLDER, true);
      removed = true;
    }
  };
  Played played = play(faultScenario(timeline, END, Json::object(), Json::array({logNoticeAnswer()})), out, actions, hook);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(removed, inside);

  std::vector<Json> files = played.named("file");
  ASSERT_FALSE(files.empty());
  std::string path = files.front()["path"];
  EXPECT_EQ(path.rfind(LOG_FOLDER, 0), 0u) << path;
  std::vector<std::string> lines = checkTrackLog(played, path);
  // One line a tick from the first tick with the log on, none while the
  // card is out.
  size_t before = 0, after = 0;
  for (const Json& f : files) {
    EXPECT_EQ(f["path"], path);
    double t = f["t"].get<double>();
    EXPECT_FALSE(t > CARD_OUT && t < CARD_BACK) << "a line at " << t << " s while the card was out";
    (t < CARD_OUT ? before : after) += 1;
  }
  EXPECT_GE(before, 3u);
  EXPECT_GE(after, 4u);
  EXPECT_EQ(lines.size(), before + after);
  // The log stays on through the gap.
  std::vector<Json> states = played.named("state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["trackLogEnabled"], 1);
}

INSTANTIATE_TEST_SUITE_P(Removals, StorageCardTest,
                         ::testing::Values(CardCase{"between ticks", false}, CardCase{"inside a tick", true}),
                         [](const auto& info) { return info.param.insideTick ? "InsideATick" : "BetweenTicks"; });
