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

// Drives that share the cores take turns: at every turn no core has two
// more drives than another and at most two drives move, once every drive
// has its core; over as many turns as drives, each has spent about as many
// turns sharing a core as any other; and when drives end, the rest even
// out over the cores.
TEST(BatchSchedule, drivesSharingCoresTakeTurnsOnThem) {
  struct Case {
    size_t running, cores;
  };
  const Case cases[] = {{16, 15}, {3, 2}, {10, 6}, {5, 1}, {29, 15}, {40, 15}, {30, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.running << " drives on " << c.cores << " cores");
    std::vector<sim::CoreTurn> drives(c.running);
    std::vector<size_t> moved = sim::takeTurn(drives, c.cores, true);
    EXPECT_EQ(moved.size(), c.running) << "every drive gets a core";
    auto spread = [&] {
      std::vector<size_t> onCore(c.cores, 0);
      for (const sim::CoreTurn& d : drives) {
        EXPECT_LT(d.core, c.cores);
        if (d.core < c.cores) ++onCore[d.core];
      }
      auto [least, most] = std::minmax_element(onCore.begin(), onCore.end());
      return *most - *least;
    };
    EXPECT_LE(spread(), 1u);
    for (size_t turn = 0; turn < 4 * c.running; ++turn) {
      EXPECT_LE(sim::takeTurn(drives, c.cores, true).size(), 2u);
      EXPECT_LE(spread(), 1u);
    }
    auto [least, most] = std::minmax_element(drives.begin(), drives.end(), [](const sim::CoreTurn& a, const sim::CoreTurn& b) {
      return a.sharedTurns < b.sharedTurns;
    });
    EXPECT_LE(most->sharedTurns - least->sharedTurns, 2u);
    // Between two periods nothing moves.
    EXPECT_TRUE(sim::takeTurn(drives, c.cores, false).empty());
    // A third of the drives end: the others spread over the cores again.
    drives.resize(c.running - c.running / 3);
    sim::takeTurn(drives, c.cores, false);
    EXPECT_LE(spread(), 1u);
  }
}
