// batch_schedule_test.cpp - how a batch spreads its drives: how many run
// at once (a --jobs given is kept; by default one a core), which start
// first (the longest track), whether a drive's screenshots get a thread of
// their own, and how many cores the process may use (its affinity, not the
// machine's count).
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <fstream>

#include "cli/batch_replay.h"
#include "device_fixture.h"

TEST(BatchSchedule, drivesAtOnce) {
  struct Case {
    unsigned jobs, cores;
    size_t left;
    unsigned atOnce;
  };
  const Case cases[] = {
      {2, 15, 16, 2},   // --jobs is kept, also where cores are free
      {20, 4, 3, 20},   // and above the cores
      {0, 15, 16, 15},  // one a core, the last drive in a round of its own
      {0, 15, 29, 15},
      {0, 15, 3, 3},    // fewer drives than cores: all of them
      {0, 8, 16, 8},
      {0, 8, 100, 8},
      {0, 1, 1, 1},
      {0, 1, 2, 1},
      {0, 4, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::drivesToRun(c.jobs, c.cores, c.left), c.atOnce)
        << "jobs " << c.jobs << ", cores " << c.cores << ", left " << c.left;
}

// A drive's screenshots get a thread of their own only while at most half
// the cores run drives.
TEST(BatchSchedule, screenshotThreadOnlyWithACoreToSpare) {
  struct Case {
    unsigned atOnce, cores;
    bool thread;
  };
  const Case cases[] = {{1, 2, true}, {2, 4, true}, {3, 4, false}, {7, 15, true},
                        {8, 15, false}, {16, 15, false}, {1, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(sim::screenshotThread(c.atOnce, c.cores), c.thread) << c.atOnce << " at once on " << c.cores << " cores";
}

TEST(BatchSchedule, longestTrackStartsFirstAndEqualOnesKeepTheirOrder) {
  testsupport::TempDir dir;
  const size_t sizes[] = {10, 300, 10, 50};
  std::vector<std::filesystem::path> tracks;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    tracks.push_back(dir.path() / ("t" + std::to_string(i) + ".gpx"));
    std::ofstream(tracks.back(), std::ios::binary) << std::string(sizes[i], 'x');
  }
  tracks.push_back(dir.path() / "gone.gpx");  // removed since it was listed: last
  EXPECT_EQ(sim::startOrder(tracks), (std::vector<size_t>{1, 3, 0, 2, 4}));
}

TEST(BatchSchedule, coresAreThoseTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one CPU only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  unsigned cores = sim::usableCores();
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(cores, 2u);
}
