// alerts_csv_cells_test.cpp - alerts.csv's text cells never reach a
// spreadsheet as formulas: a point name or banner text that starts with
// =, +, -, @, a tab or a carriage return gets a leading single quote; any
// other text stays as it is.
#include <gtest/gtest.h>

#include <sstream>

#include "replay/replay.h"
#include "report/alert_files.h"

TEST(AlertsCsv, TextCellsThatWouldBeFormulasAreQuotedAsText) {
  struct Case {
    std::string name, cell;
  };
  const std::vector<Case> cases = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"@SUM(1+1)*cmd|' /C calc'!A0", "'@SUM(1+1)*cmd|' /C calc'!A0"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},  // quoted by CSV as well, for its line end
      {"=1,2", "\"'=1,2\""},
      {"a=1", "a=1"},
      {"東京駅", "東京駅"},
      {"", ""},
  };
  for (const Case& c : cases) {
    sim::ReplayResult r;
    r.points.push_back({c.name, 503068860, 128482120, 0});
    sim::ReplayAlert a;
    a.pointIndex = 0;
    a.level = 1;
    a.text = c.name;
    r.alerts.push_back(a);
    std::ostringstream out;
    sim::writeAlertsCsv(out, sim::Track{}, r);
    std::string line = out.str().substr(out.str().find('\n') + 1);
    // time_s,local_time,point,level,text,...
    std::string expected = "," + c.cell + ",1," + c.cell + ",";
    EXPECT_NE(line.find(expected), std::string::npos) << "name [" << c.name << "]: " << line;
  }
}
