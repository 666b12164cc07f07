// batch_index.cpp - the batch's index page and the reasons it gives.
#include "cli/batch_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fstream>
#include <sstream>

#include "files/csv.h"
#include "files/progress.h"
#include "files/shown_text.h"
#include "files/text_fields.h"
#include "report/report_html.h"

namespace sim {

namespace {

// Turns the finished drives of a batch into one self-contained HTML page, and gives the one-line
// reasons shown for failed drives and for folder files left out. batchIndexHtml makes one pass
// over the rows, building each table row and adding to the totals as it goes. For a started drive
// that did not end well it reads the drive's replay.log through failureReason, so the drives must
// have ended before the page is built. notATrackCsv works apart from this, while the batch still
// gathers its tracks. Each table cell carries a data-sort key, which the page's script compares
// instead of the visible text.
constexpr size_t REASON_MAX_BYTES = 240;
constexpr size_t LOG_TAIL_BYTES = 16 << 10;  // the end of a log is read for its last error
constexpr size_t CSV_HEAD_BYTES = 4096;
constexpr const char* PROGRAM_PREFIX = "vtalarm-sim: ";

// A cell with the value it sorts by.
std::string cell(const std::string& text, double sortBy, const char* cls = "num") {
  // Six significant digits are kept: 1234567 becomes 1.23457e+06, a form the script's parseFloat
  // reads back.
  char key[40];
  std::snprintf(key, sizeof key, "%.6g", sortBy);
  return "<td class=\"" + std::string(cls) + "\" data-sort=\"" + key + "\">" + text + "</td>";
}

// The first argument goes in as markup, so the caller must have escaped it; only the sort key is
// escaped here.
std::string textCell(const std::string& html, const std::string& sortBy) {
  return "<td data-sort=\"" + htmlEscape(sortBy) + "\">" + html + "</td>";
}

// Sorts the table's body by the column whose head is clicked, numbers as
// numbers; a second click reverses.
const char* SORT_SCRIPT = R"js(
document.querySelectorAll('#drives thead th').forEach((th, col) => {
  th.addEventListener('click', () => {
    const body = document.querySelector('#drives tbody');
    const down = th.dataset.order !== 'up';
    document.querySelectorAll('#drives thead th').forEach((h) => delete h.dataset.order);
    th.dataset.order = down ? 'up' : 'down';
    const key = (tr) => tr.children[col].dataset.sort || '';
    const numeric = th.classList.contains('num');
    const rows = Array.from(body.rows).sort((a, b) => {
      const x = key(a), y = key(b);
      const c = numeric ? parseFloat(x) - parseFloat(y) : x.localeCompare(y);
      return down ? c : -c;
    });
    rows.forEach((r) => body.appendChild(r));
  });
});
)js";

}  // namespace

std::string secondsText(double s) {
  char t[32];
  std::snprintf(t, sizeof t, "%.2f s", s);
  return t;
}

// Each matching line replaces the one before, so the last error in the tail is what remains.
std::string failureReason(const std::filesystem::path& log) {
  // Opened at its end, so that tellg gives the size: a log of 20000 bytes is then read from 20000
  // - 16384 = 3616.
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  if (!in) return "";
  std::streamoff size = in.tellg();
  std::streamoff from = size > static_cast<std::streamoff>(LOG_TAIL_BYTES) ? size - static_cast<std::streamoff>(LOG_TAIL_BYTES) : 0;
  in.seekg(from);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream lines(tail);
  std::string reason;
  for (std::string line; std::getline(lines, line);) {
    // The tail may begin in the middle of a line; such a rest is passed over unless it happens to
    // start with the prefix.
    if (line.rfind(PROGRAM_PREFIX, 0) != 0) continue;
    std::string text = trimmed(line.substr(std::strlen(PROGRAM_PREFIX)));
    // A warning printed after the error must not take its place.
    if (text.empty() || text.rfind("warning:", 0) == 0) continue;
    reason = text;
  }
  reason = shownText(reason);
  if (reason.size() > REASON_MAX_BYTES) {
    // If a three-byte character starts at byte 238, the cut moves from 240 back to 238, so that no
    // broken UTF-8 reaches the page.
    size_t cut = REASON_MAX_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    reason = reason.substr(0, cut) + "…";
  }
  return reason;
}

std::string notATrackCsv(const std::filesystem::path& file) {
  // Only the last extension counts, so a .csv.gz file is not looked into and passes as a possible
  // track.
  std::string ext = lowerAscii(file.extension().string());
  if (ext != ".csv") return "";
  std::ifstream in(file, std::ios::binary);
  std::string head(CSV_HEAD_BYTES, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Drops the zero padding when the file is shorter than the buffer, or could not be read at all.
  head.resize(static_cast<size_t>(in.gcount()));
  // The first record, as the track reader and the place reader see it.
  CsvReader reader(head);
  CsvRecord first;
  if (!reader.next(first)) return "";
  const std::vector<std::string>& fields = first.fields;
  // The unsigned char keeps isdigit defined for bytes above 127; an empty first field becomes a
  // space, which matches none of the number starts.
  unsigned char c = fields[0].empty() ? ' ' : static_cast<unsigned char>(fields[0][0]);
  if (std::isdigit(c) || c == '-' || c == '+' || c == '.') return "";  // a track's first point
  const char* places = "a places CSV (names and positions), not a track: make-points makes a points file of it";
  // Tested before the time column, so a header with both a name and a time counts as places.
  if (csvColumnIn(fields, CsvColumn::Name)) return places;
  if (csvColumnIn(fields, CsvColumn::Time)) return "";
  // A place a line without a header: a name, then degrees.
  if (fields.size() >= 3 && decimalDegrees(trimmed(fields[1])) && decimalDegrees(trimmed(fields[2]))) return places;
  return "a CSV without a time column, not a track";
}

std::string batchIndexHtml(const std::filesystem::path& outDir, const std::vector<IndexRow>& rows, double wallSeconds,
                           const std::vector<std::string>& skipped) {
  std::string body;
  uint64_t alerts = 0, reached = 0, deviceMs = 0;
  // The sum of the drives' own times, not the elapsed time in wallSeconds: two drives of 10 s side
  // by side give 20 here and about 10 there.
  double wall = 0;
  size_t done = 0;
  for (const IndexRow& d : rows) {
    const nlohmann::json& s = d.summary;
    // Exit code 0 alone is not enough: a started drive without a readable summary is shown as
    // failed, with "exit code 0".
    bool ok = d.exitCode == 0 && s.is_object();
    done += ok;
    std::string link = htmlEscape(d.name);
    if (s.is_object() && s.value("report", "") != "")
      link = "<a href=\"" + htmlEscape(urlPath(d.name + "/report.html")) + "\">" + link + "</a>";
    // A missing, negative or fractional value gives nullopt, so the row can show a dash instead of
    // a false 0.
    auto count = [&](const char* key) -> std::optional<uint64_t> {
      if (!s.is_object() || !s.contains(key) || !s[key].is_number_unsigned()) return std::nullopt;
      return s[key].get<uint64_t>();
    };
    std::optional<uint64_t> a = count("alerts"), p = count("pointsReached"), ms = count("deviceMs");
    // Failed drives add whatever counts their summary holds; an absent one adds nothing.
    alerts += a.value_or(0), reached += p.value_or(0), deviceMs += ms.value_or(0), wall += d.wallSeconds;
    std::string result;
    double order = 0;  // done first, then failed, then not started
    if (ok) {
      result = "done";
    } else if (!d.started) {
      order = 2;
      result = d.problem.empty() ? "not started: the batch was stopped" : htmlEscape(shownLines(d.problem));
    } else {
      order = 1;
      std::string reason = failureReason(outDir / d.name / "replay.log");
      // This is markup already, as cell does not escape it; the reason and the link are therefore
      // escaped here.
      result = "exit code " + std::to_string(d.exitCode) + (reason.empty() ? "" : ": " + htmlEscape(reason)) +
               " — <a class=\"log\" href=\"" + htmlEscape(urlPath(d.name + "/replay.log")) + "\">replay.log</a>";
    }
    // An absent count sorts as -1, below a real 0. The result cell has its own class to stay
    // left-aligned, while its column head is marked num so that the script sorts by the order
    // number.
    body += std::string("<tr class=\"") + (ok ? "done" : d.started ? "failed" : "unstarted") + "\">" +
            textCell(link, d.name) + textCell(htmlEscape(d.track), d.track) +
            cell(a ? std::to_string(*a) : "–", a ? static_cast<double>(*a) : -1) +
            cell(p ? std::to_string(*p) : "–", p ? static_cast<double>(*p) : -1) +
            cell(ms ? htmlEscape(durationText(*ms)) : "–", ms ? static_cast<double>(*ms) : -1) +
            cell(secondsText(d.wallSeconds), d.wallSeconds) + cell(result, order, "result") + "</tr>\n";
  }
  // Goes into the tfoot; the script moves only tbody rows, so the totals stay at the bottom.
  std::string totals = "<tr><th>Total</th><th>" + std::to_string(rows.size()) + " drives</th><td class=\"num\">" +
                       std::to_string(alerts) + "</td><td class=\"num\">" + std::to_string(reached) +
                       "</td><td class=\"num\">" + htmlEscape(durationText(deviceMs)) + "</td><td class=\"num\">" +
                       secondsText(wall) + "</td><td class=\"result\">" + std::to_string(done) + " done, " +
                       std::to_string(rows.size() - done) + " not</td></tr>";
  std::string left;
  for (const std::string& note : skipped) left += "<li>" + htmlEscape(note) + "</li>\n";
  std::ostringstream out;
  // The id "drives", the num class on the heads and the data-order values in the style must match
  // what SORT_SCRIPT uses.
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Replays</title>\n"
         "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:4px 10px;text-align:left}td.num,th.num{text-align:right}"
         "thead th{cursor:pointer;background:#f4f5f8}thead th[data-order=up]::after{content:' \\25B2'}"
         "thead th[data-order=down]::after{content:' \\25BC'}tfoot th,tfoot td{font-weight:bold;background:#f4f5f8}"
         "tr.failed td.result{color:#b3261e}</style></head><body>\n<h1>Replays</h1>\n<p>"
      << rows.size() << " drives in " << secondsText(wallSeconds)
      << " wall time. Click a column's head to sort by it.</p>\n<table id=\"drives\">\n"
      << "<thead><tr><th>Drive</th><th>Track</th><th class=\"num\">Alerts</th><th class=\"num\">Points reached</th>"
         "<th class=\"num\">Duration</th><th class=\"num\">Wall time</th><th class=\"num\">Result</th></tr></thead>\n<tbody>\n"
      << body << "</tbody>\n<tfoot>" << totals << "</tfoot>\n</table>\n"
      << (left.empty() ? "" : "<p>Left out of the batch:</p>\n<ul id=\"left-out\">\n" + left + "</ul>\n")
      << "<script>" << SORT_SCRIPT << "</script>\n</body></html>\n";
  return out.str();
}

}  // namespace sim
