// report_chromium_test.cpp - the demo drive's report as a browser shows it:
// the bundled drive is replayed, headless Chromium (Debian's chromium
// package) loads DIR/report.html with no network and a fresh profile, and
// the page it built must hold the route plot, every alert's row (with its
// true distance) and mark, the table of points, and every banner's
// embedded screenshot, and no two alert marks may cover each other where
// the demo's alerts crowd round a point. Skipped when chromium is missing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "replay/replay.h"
#include "replay/replay_demo.h"
#include "report/report_html.h"

extern char** environ;

namespace {

constexpr const char* CHROMIUM = "/usr/bin/chromium";
constexpr const char* TIME_LIMIT_S = "120";

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Runs chromium on the page with its output in outFile; gives its exit
// status.
int runChromium(const std::filesystem::path& profile, std::vector<std::string> args, const std::filesystem::path& outFile,
                const std::filesystem::path& logFile) {
  std::vector<std::string> argv = {"timeout", TIME_LIMIT_S, CHROMIUM, "--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--disable-quic", "--user-data-dir=" + profile.string()};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "timeout", &files, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReportInChromium, demoReportShowsThePlotAndEveryAlert) {
  if (access(CHROMIUM, X_OK) != 0)
    GTEST_SKIP() << CHROMIUM << " is missing (Debian package chromium): the report is not rendered";
  testsupport::TempDir dir;
  std::filesystem::path source(VTA_SOURCE_DIR);
  sim::ReplayOptions options;
  options.points = source / sim::DEMO_RCM_FILE;
  options.outDir = dir.path() / "out";
  sim::ReplayResult r = sim::runReplay(sim::readTrackFile(source / sim::DEMO_GPX_FILE), options);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_GE(r.alerts.size(), 10u);
  ASSERT_FALSE(r.report.empty());
  std::string url = "file://" + std::filesystem::absolute(r.report).string();

  std::filesystem::path dom = dir.path() / "dom.html";
  ASSERT_EQ(runChromium(dir.path() / "profile", {"--dump-dom", url}, dom, dir.path() / "chromium.log"), 0)
      << readText(dir.path() / "chromium.log");
  std::string page = readText(dom);
  EXPECT_EQ(occurrences(page, "<svg id=\"route-plot\""), 1u);
  EXPECT_GT(occurrences(page, "<circle class=\"ring\""), 0u);
  EXPECT_EQ(occurrences(page, "class=\"track\""), 1u);
  // Every alert is in one mark of the plot (alerts that would pile up are
  // one mark with their count).
  size_t plotAt = page.find("<svg id=\"route-plot\"");
  std::string plot = page.substr(plotAt, page.find("</svg>", plotAt) - plotAt);
  size_t counted = 0;
  for (size_t at = plot.find(" data-count=\""); at != std::string::npos; at = plot.find(" data-count=\"", at + 1))
    counted += std::stoul(plot.substr(at + 13));
  EXPECT_EQ(counted, r.alerts.size());
  EXPECT_EQ(occurrences(page, "<tr class=\"alert\""), r.alerts.size());
  EXPECT_EQ(occurrences(page, "src=\"data:image/png;base64,"), r.alerts.size());
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    std::string id = "<tr class=\"alert\" id=\"alert-" + std::to_string(i + 1) + "\">";
    size_t at = page.find(id);
    ASSERT_NE(at, std::string::npos) << id;
    std::string rowText = page.substr(at, page.find("</tr>", at) - at);
    EXPECT_NE(rowText.find(sim::htmlEscape(r.alerts[i].text)), std::string::npos) << rowText;
  }
  EXPECT_NE(page.find(r.trackLog.first), std::string::npos);

  // Every alert row shows how far from its point it fired, in metres.
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    size_t at = page.find("<tr class=\"alert\" id=\"alert-" + std::to_string(i + 1) + "\">");
    std::string rowText = page.substr(at, page.find("</tr>", at) - at);
    size_t cell = rowText.find("<td class=\"num dist\">");
    ASSERT_NE(cell, std::string::npos) << rowText;
    std::string value = rowText.substr(cell + 21, rowText.find("</td>", cell) - cell - 21);
    EXPECT_TRUE(value.size() > 2 && value.substr(value.size() - 2) == " m" && std::isdigit(static_cast<unsigned char>(value[0])))
        << value;
  }
  // The points table: one row a point, with its closest approach and its
  // alerts adding up to all of them.
  EXPECT_EQ(occurrences(page, "<table id=\"point-table\">"), 1u);
  EXPECT_EQ(occurrences(page, "<tr class=\"point\""), r.points.size());
  int alertsCounted = 0;
  for (size_t i = 0; i < r.points.size(); ++i) {
    size_t at = page.find("<tr class=\"point\" id=\"point-" + std::to_string(i + 1) + "\">");
    ASSERT_NE(at, std::string::npos);
    std::string rowText = page.substr(at, page.find("</tr>", at) - at);
    EXPECT_NE(rowText.find(sim::htmlEscape(r.points[i].name)), std::string::npos) << rowText;
    std::vector<std::string> cells;
    for (size_t c = rowText.find("<td"); c != std::string::npos; c = rowText.find("<td", c + 1)) {
      size_t open = rowText.find('>', c) + 1;
      cells.push_back(rowText.substr(open, rowText.find("</td>", open) - open));
    }
    ASSERT_EQ(cells.size(), 8u) << rowText;
    EXPECT_NE(cells[4].find(" m"), std::string::npos) << cells[4];  // closest approach
    alertsCounted += std::stoi(cells[6]);
  }
  EXPECT_EQ(alertsCounted, static_cast<int>(r.alerts.size()));
  // No two alert discs overlap, though the alerts of a point crowd round it.
  std::vector<std::pair<double, double>> discs;
  for (size_t at = plot.find("<circle class=\"alert-disc"); at != std::string::npos;
       at = plot.find("<circle class=\"alert-disc", at + 1)) {
    auto attribute = [&](const std::string& name) {
      size_t a = plot.find(" " + name + "=\"", at) + name.size() + 3;
      return std::stod(plot.substr(a, plot.find('"', a) - a));
    };
    discs.push_back({attribute("cx"), attribute("cy")});
    EXPECT_EQ(attribute("r"), 9.0);
  }
  ASSERT_GT(discs.size(), 1u);
  for (size_t i = 0; i < discs.size(); ++i)
    for (size_t j = i + 1; j < discs.size(); ++j)
      EXPECT_GE(std::hypot(discs[i].first - discs[j].first, discs[i].second - discs[j].second), 18.0)
          << "alert marks " << i + 1 << " and " << j + 1 << " overlap";
  // Self-contained: nothing is loaded from elsewhere without --tiles.
  EXPECT_EQ(occurrences(page, "<image"), 0u);
  EXPECT_EQ(occurrences(page, "http://") - occurrences(page, "http://www.w3.org/2000/svg"), 0u);

  // It also paints: a screenshot of the page comes out as a PNG.
  std::filesystem::path png = dir.path() / "report.png";
  ASSERT_EQ(runChromium(dir.path() / "profile2",
                        {"--hide-scrollbars", "--window-size=1100,1600", "--screenshot=" + png.string(), url},
                        dir.path() / "screenshot.out", dir.path() / "chromium2.log"),
            0)
      << readText(dir.path() / "chromium2.log");
  std::string bytes = readText(png);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
