// batch_schedule_test.cpp - how a batch spreads its drives: how many run
// at once (a --jobs given is kept; by default one a core, the last ones
// together), which start first (the longest track), whether a drive's
// screenshots get a thread of their own, and how many cores the process
// may use (its affinity, not the machine's count).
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
      {0, 15, 16, 16},  // 16 on 15 cores: all share them, no second round for one drive
      {0, 15, 29, 29},  // fewer than two rounds left: all of them
      {0, 15, 30, 15},  // two whole rounds: one a core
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

// Drives that share the cores take turns: at every turn each core has its
// share of them (none idles, none has two more than another), and over as
// many turns as drives every drive has spent as many turns sharing a core
// as every other.
TEST(BatchSchedule, drivesSharingCoresTakeTurnsOnThem) {
  struct Case {
    size_t running, cores;
  };
  const Case cases[] = {{16, 15}, {3, 2}, {10, 6}, {5, 1}, {40, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.running << " drives on " << c.cores << " cores");
    std::vector<size_t> sharingTurns(c.running, 0);
    for (uint64_t turn = 1000; turn < 1000 + c.running; ++turn) {
      std::vector<size_t> onCore(c.cores, 0);
      for (size_t p = 0; p < c.running; ++p) {
        size_t core = sim::sharedCore(p, c.running, c.cores, turn);
        ASSERT_LT(core, c.cores);
        ++onCore[core];
      }
      auto [least, most] = std::minmax_element(onCore.begin(), onCore.end());
      EXPECT_GE(*least, 1u);
      EXPECT_LE(*most - *least, 1u);
      for (size_t p = 0; p < c.running; ++p) sharingTurns[p] += onCore[sim::sharedCore(p, c.running, c.cores, turn)];
    }
    EXPECT_EQ(*std::min_element(sharingTurns.begin(), sharingTurns.end()),
              *std::max_element(sharingTurns.begin(), sharingTurns.end()));
  }
}
