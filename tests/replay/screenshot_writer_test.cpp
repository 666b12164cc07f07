// screenshot_writer_test.cpp - alert screenshots written on a thread of
// their own or in turn by the drive: the same files as written at once,
// whatever the screen does meanwhile and whichever spare capture the
// screen went into, and a file that cannot be written is told by its tag.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "gdi/screen.h"
#include "replay/screenshot_writer.h"

namespace {

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ScreenshotWriterTest : public testsupport::DeviceFixture {};

TEST_F(ScreenshotWriterTest, WritesWhatWasOnTheScreenWhenCapturedAndTellsFailures) {
  for (bool thread : {true, false}) {
    SCOPED_TRACE(thread ? "on a thread" : "in turn");
    std::string mode = thread ? "thread-" : "turn-";
    sim::ScreenshotWriter writer(thread);
    constexpr int SHOTS = 40;  // more than wait at once
    for (int i = 0; i < SHOTS; ++i) {
      dev::fillScreenRect(RECT{i, i, 100 + i, 50 + i}, RGB(10 * i, 255 - 5 * i, 128));
      std::string n = mode + std::to_string(i);
      ASSERT_TRUE(dev::writeScreenshot(root() / ("now-" + n + ".png")));
      // Into a written capture's room, once there is one: none of its old
      // pixels may show.
      writer.add(*dev::captureScreen(nullptr, writer.spare()), root() / ("later-" + n + ".png"), static_cast<size_t>(i));
    }
    writer.add(*dev::captureScreen(), root() / "no-such-folder" / "x.png", 99);
    dev::fillScreenRect(RECT{0, 0, 240, 320}, RGB(0, 0, 0));  // after the captures: in none of the files
    EXPECT_EQ(writer.finish(), std::vector<size_t>{99});
    for (int i = 0; i < SHOTS; ++i) {
      std::string n = mode + std::to_string(i);
      std::string now = bytesOf(root() / ("now-" + n + ".png"));
      ASSERT_FALSE(now.empty());
      EXPECT_EQ(bytesOf(root() / ("later-" + n + ".png")), now) << "shot " << i;
    }
  }
  EXPECT_EQ(eventsNamed("screenshot").size(), static_cast<size_t>(80)) << "the writer emits no event of its own";
}

}  // namespace
