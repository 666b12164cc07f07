// position_support.h - a device set up for one of the reader's six sampling
// modes, with the stand-in host's read-outs drawn on its screen and the
// tool's AppState matching it.
#ifndef VTALARM_TESTS_POSITION_POSITION_SUPPORT_H
#define VTALARM_TESTS_POSITION_POSITION_SUPPORT_H

#include <string>
#include <vector>

#include "device_fixture.h"

namespace postest {

struct ReadMode {
  int number;          // 1 to 6
  int width, height;   // the screen
  bool clearType;      // the device has the ClearType key
  const char* layout;  // the host's layout at scale 2
  int readPhase;       // the tool's read phase
};

// The device set-up that makes the tool read in mode n.
const ReadMode& readMode(int n);

class PositionFixture : public testsupport::DeviceFixture {
 protected:
  // A fresh device for the mode, with the host's layout and the tool's
  // AppState (scale, ClearType flag, read phase, screen size) to match.
  // A 24-bit screen (depth 24) stores every colour value exactly, for tests
  // of the tool's exact comparisons on hand-set pixels.
  void useMode(int n, int depth = 16);
  // The host's read-out panel with these texts at its origins.
  void drawReadouts(const std::u16string& lon, const std::u16string& lat);
  // readCoordinate at the origins the tick uses, on a screen DC.
  LONG readLon();
  LONG readLat();
  LONG readAt(int x, int y);
  // GetPixel calls made by fn.
  uint64_t pixelReads(const std::function<void()>& fn);
};

}  // namespace postest

#endif
