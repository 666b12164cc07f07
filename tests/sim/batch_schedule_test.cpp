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

// A drive gets a thread of its own where it runs more than half its time
// with at most half the cores running drives.
TEST(BatchSchedule, threadsGoToDrivesThatRunWithCoresToSpare) {
  struct Case {
    std::vector<uintmax_t> lengths;
    unsigned atOnce, cores;
    std::vector<bool> threads;
  };
  const std::vector<uintmax_t> eight(8, 10);
  const Case cases[] = {
      {{10}, 1, 2, {true}},                        // alone, with a core to spare
      {{10, 10}, 2, 4, {true, true}},
      {{10}, 1, 1, {false}},                       // alone on one core
      {{10, 10, 10}, 3, 4, {false, false, false}}, // three fill four cores
      {eight, 4, 4, std::vector<bool>(8, false)},  // two whole rounds
      // Two rounds of four and one drive left: the last runs alone.
      {{10, 10, 10, 10, 10, 10, 10, 10, 10}, 4, 4, {false, false, false, false, false, false, false, false, true}},
      // The long drive ends well after the short ones: more than half of
      // it runs alone; the short ones never do.
      {{70, 10, 10, 10}, 2, 2, {true, false, false, false}},
      // An unknown length (0) runs no time at all.
      {{10, 10, 0}, 2, 2, {false, false, false}},
      // --jobs above the cores: drives share them until few are left.
      {{10, 10, 10, 10, 10}, 4, 2, {false, false, false, false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::driveThreads(c.lengths, c.atOnce, c.cores), c.threads)
        << c.lengths.size() << " drives, " << c.atOnce << " at once on " << c.cores << " cores";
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
  EXPECT_EQ(sim::startOrder(sim::trackSizes(tracks)), (std::vector<size_t>{1, 3, 0, 2, 4}));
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
