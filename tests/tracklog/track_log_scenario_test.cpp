// track_log_scenario_test.cpp - the track log in a whole run of the tool
// with the stand-in host: switched on and off with command 40011 and its
// check mark, and a line on each successful tick while the host's
// indicator is lit.
#include <gtest/gtest.h>

#include "../host_control/scenario_support.h"

using namespace hctest;

TEST(TrackLogScenario, LinesComeOnlyFromTicksThatSeeTheIndicatorLit) {
  Json timeline = {{{"at", 1.2}, {"foreground", "tool"}},  {{"at", 1.5}, {"command", 40011}},
                   {{"at", 2.5}, {"foreground", "host"}},  {{"at", 5.5}, {"host", {{"indicator", false}}}},
                   {{"at", 7.5}, {"host", {{"indicator", true}}}}, {{"at", 9.2}, {"foreground", "tool"}},
                   {{"at", 9.5}, {"command", 40011}},      {{"at", 10}, {"foreground", "host"}}};
  Json answers = {{{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", 0.5}}};
  sim::RunResult r = play(hostScenario(timeline, 12, {{"indicator", true}}, answers));
  ASSERT_EQ(r.status, 0) << r.problem;

  std::vector<std::string> lines;
  for (const Json& f : named(r, "file")) {
    EXPECT_EQ(f["path"], "\\Program Files\\vtalarm\\091218_103001.CSV");
    lines.push_back(std::to_string(ms(f)) + " " + f["line"].get<std::string>());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2994 09/12/18,10:30:02,-,-,503068860,128482120",
                       "3992 09/12/18,10:30:03,-,-,503068860,128482120",
                       "4990 09/12/18,10:30:04,-,-,503068860,128482120",
                       "7984 09/12/18,10:30:07,-,-,503068860,128482120",
                       "8982 09/12/18,10:30:08,-,-,503068860,128482120",
                   }));
  std::vector<std::string> checks;
  for (const Json& m : named(r, "menu"))
    if (m["id"] == 40011) checks.push_back(std::to_string(ms(m)) + (m["checked"].get<bool>() ? " on" : " off"));
  EXPECT_EQ(checks, (std::vector<std::string>{"2000 on", "9500 off"}));
}
