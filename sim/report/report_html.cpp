// report_html.cpp - the replay's report page: summary, route plot, alert
// table, banner screenshots and track log, styled inline, with no script
// and nothing loaded from outside the file.
#include "report/report_html.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "alarm/alarm_rules.h"
#include "files/shown_text.h"
#include "files/base64.h"
#include "files/out_file.h"
#include "points/tool_rows.h"
#include "report/alert_files.h"
#include "report/alert_measures.h"
#include "report/fixed_text.h"
#include "report/point_ladders.h"
#include "report/point_parts.h"
#include "report/report_points.h"
#include "report/report_sounds.h"
#include "report/section_work.h"
#include "track/track_time.h"

namespace sim {

namespace {

// Each play button plays its row's sound (sounds.js) on a sound context
// made at the first click, as browsers ask.
constexpr const char* PLAY_BUTTONS_SCRIPT = R"js(
(function () {
  let ctx = null;
  for (const b of document.querySelectorAll('button.play'))
    b.addEventListener('click', () => {
      if (!ctx) ctx = new (window.AudioContext || window.webkitAudioContext)();
      ctx.resume().then(() => window.vtaSounds.play(ctx, b.dataset.sound, ctx.currentTime));
    });
})();
)js";

}  // namespace

namespace {

// The class and id names here are shared with the markup written below, so both change together.
// Groups and close-ups need no script: they stay hidden until the address's fragment names their
// id, which the :target rule matches, so a link to "#group-2" opens that group and closes the one
// shown before. The chips' colours are not here; levelStyles appends them in the page's style
// element.
const char* STYLE = R"css(
:root { --ink: #1f2430; --soft: #5b6272; --line: #d9dce3; --band: #f4f5f8; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.5 "Liberation Sans", "DejaVu Sans", Arial, "IPAPGothic", "IPAGothic", "Noto Sans CJK JP", sans-serif; color: var(--ink); background: #fff; }
main { max-width: 1000px; margin: 0 auto; padding: 24px 20px 48px; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 19px; margin: 32px 0 10px; padding-bottom: 4px; border-bottom: 2px solid var(--line); }
.sub { color: var(--soft); margin: 0 0 16px; }
.problem { background: #fdecec; border: 1px solid #e3a0a0; padding: 10px 14px; border-radius: 6px; }
dl.summary { display: grid; grid-template-columns: max-content 1fr; gap: 4px 18px; margin: 0; }
dl.summary dt { color: var(--soft); }
dl.summary dd { margin: 0; }
figure { margin: 0; }
#route-plot { display: block; width: 100%; height: auto; border: 1px solid var(--line); border-radius: 6px; }
#route-plot text { font: 12px "Liberation Sans", "DejaVu Sans", Arial, "IPAPGothic", "IPAGothic", sans-serif; fill: #222; }
#route-plot text.label { font-weight: bold; paint-order: stroke; stroke: #fff; stroke-width: 3px; }
#route-plot text.alertnum, .closeup-plot text.alertnum { font-size: 10px; font-weight: bold; fill: #fff; pointer-events: none; }
#route-plot text.groupnum { font-size: 10px; font-weight: bold; fill: #222; pointer-events: none; }
.group, .closeup { display: none; border: 1px solid var(--line); border-radius: 6px; padding: 8px 12px; margin-top: 10px; background: var(--band); }
.group:target, .closeup:target { display: block; }
.group ol { margin: 4px 0 0; columns: 2; font-size: 13px; }
.closeup figcaption { font-size: 13px; margin-bottom: 6px; }
.closeup-plot { display: block; max-width: 100%; height: auto; border: 1px solid var(--line); background: #fff; }
.closeup-plot text { font: 11px "Liberation Sans", "DejaVu Sans", Arial, sans-serif; }
.closeup-plot text.ringlabel { fill: #333; paint-order: stroke; stroke: #fff; stroke-width: 3px; }
#route-plot text.gridlabel { font-size: 10px; fill: #6b7080; paint-order: stroke; stroke: #fff; stroke-width: 3px; }
.warn { background: #fff6e0; border: 1px solid #e6c36a; padding: 8px 14px; border-radius: 6px; }
td.note { color: var(--soft); font-size: 13px; }
.flag { color: #b3261e; font-weight: 600; }
tr.flagged td.text { color: #b3261e; }
td.steps { font-size: 13px; white-space: nowrap; }
td.steps summary { cursor: pointer; }
ul.steplist { margin: 4px 0 0; padding-left: 16px; white-space: normal; min-width: 260px; }
ul.steplist li.missed { color: #b3261e; }
ul.steplist .ring { color: var(--soft); }
#route-plot text.endtext { fill: #fff; font-weight: bold; font-size: 11px; }
#route-plot text.note { fill: var(--soft); }
.legend { color: var(--soft); font-size: 13px; margin: 8px 0 0; }
button.play { border: 1px solid #bbc; background: #fff; border-radius: 4px; cursor: pointer; padding: 0 6px; }
.chip { display: inline-block; min-width: 1.7em; padding: 0 6px; border-radius: 9px; color: #fff; text-align: center; font-weight: bold; }
.swatch { display: inline-block; width: 22px; height: 0; border-top: 3px solid; vertical-align: middle; margin: 0 4px 0 10px; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
th, td { text-align: left; padding: 5px 8px; border-bottom: 1px solid var(--line); vertical-align: top; }
th { background: var(--band); font-weight: 600; }
tbody tr:nth-child(even) { background: #fafbfc; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.text { font-weight: 600; }
code, .log { font: 13px "DejaVu Sans Mono", "Liberation Mono", ui-monospace, monospace; }
.shots { display: flex; flex-wrap: wrap; gap: 16px; }
.shots figure { border: 1px solid var(--line); border-radius: 6px; padding: 8px; background: var(--band); }
.shots img { display: block; image-rendering: pixelated; border: 1px solid #bbb; }
.shots figcaption { font-size: 13px; margin-top: 6px; max-width: 260px; }
.log { background: var(--band); padding: 8px 12px; border-radius: 6px; overflow-x: auto; }
footer { color: var(--soft); font-size: 12px; margin-top: 40px; }
)css";

// Reads through the stream's buffer in one go, in binary so that no byte is changed. A file that
// can't be opened and an empty one both give an empty string; writeBannersSection takes either as
// "nothing to embed" and links to the file instead.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return in ? bytes.str() : std::string();
}

// As "%.3f s" prints the seconds: whole milliseconds, three decimals.
std::string deviceSeconds(uint64_t ms) {
  // Starts with zeros for the decimals and fills them from the right, so leading zeros need no
  // padding. With 12045 ms the text is "12.000 s" and at starts on the blank before the "s"; the
  // rest 45 puts 5 in the last place and 4 before it, then runs out, which leaves "12.045 s".
  // Integers keep it exact, with no rounding.
  std::string text = std::to_string(ms / 1000) + ".000 s";
  for (size_t at = text.size() - 2, rest = ms % 1000; rest; rest /= 10) text[--at] = static_cast<char>('0' + rest % 10);
  return text;
}

// Drops the first 11 characters, the date part, when the text has at least 19. A shorter text goes
// through whole, so substr can't start past the end.
std::string clockOfDay(int64_t localMs) {
  std::string t = localClockText(localMs);
  return t.size() >= 19 ? t.substr(11) : t;
}

// The term is escaped here but the value goes in as markup, since some values hold links or spans.
// A caller with plain text, such as a name or a path, must escape it first.
std::string row(const std::string& term, const std::string& value) {
  return "<dt>" + htmlEscape(term) + "</dt><dd>" + value + "</dd>";
}

// The name comes back already escaped for HTML, so callers put it in the page as it is; a second
// escape would turn "&amp;" into "&amp;amp;".
std::string fileName(const std::filesystem::path& p) { return htmlEscape(pathText(p.filename())); }

// An alert's point index may lie outside the list, below zero too, and then gives an empty name
// and an empty cell. The sign is tested before the cast, as a negative index would become a huge
// size_t. The name is not escaped here.
std::string pointName(const ReplayResult& r, int index) {
  if (index < 0 || static_cast<size_t>(index) >= r.points.size()) return "";
  return r.points[static_cast<size_t>(index)].name;
}

// This section needs none of the work done aside, so it can be written while the other parts are
// still being made. What is optional, such as the track's start, its notes and the run's warnings,
// adds nothing to the page when absent.
std::string summarySection(const Track& track, const ReplayOptions& o, const ReplayResult& r) {
  std::string datum = r.datum == ReplayDatum::World
                          ? "world (WGS84): the host shows it, the tool converts it to the Tokyo datum"
                          : "Tokyo: the host shows it as given, no conversion";
  size_t segments = track.segmentCount();
  std::string s = "<section id=\"summary\"><h2>Summary</h2><dl class=\"summary\">";
  s += row("Track", fileName(track.file) + " — " + std::to_string(track.points.size()) + " points, " +
                        std::to_string(segments) + (segments == 1 ? " segment, " : " segments, ") +
                        durationText(static_cast<uint64_t>(track.durationMs())));
  if (track.startLocalMs) s += row("Track start", htmlEscape(localClockText(*track.startLocalMs)) + " (device local time)");
  for (const std::string& note : trackNotes(track)) s += row("Read", htmlEscape(note));
  s += row("Points", fileName(o.points) + " — " + std::to_string(r.points.size()) + " in the tool's list");
  s += row("Datum", htmlEscape(datum));
  s += row("Screen", std::to_string(o.screenWidth) + " × " + std::to_string(o.screenHeight) + ", ClearType " +
                         (o.clearType ? "on" : "off"));
  s += row("Alerts", std::to_string(r.alerts.size()) + " — also in <a href=\"" + std::string(ALERTS_CSV_FILE) + "\">" +
                         ALERTS_CSV_FILE + "</a> and <a href=\"" + ALERTS_GPX_FILE + "\">" + ALERTS_GPX_FILE + "</a>");
  char ratio[64];
  // The second figure is device seconds by wall seconds: 3600000 ms replayed in 12 s of wall time
  // gives 3600 / 12, printed as "300× real time". A wall time of zero gives 0 instead of a
  // division by zero.
  std::snprintf(ratio, sizeof ratio, "%.2f s of wall time (%.0f× real time)", r.wallSeconds,
                r.wallSeconds > 0 ? static_cast<double>(r.deviceMs) / 1000.0 / r.wallSeconds : 0.0);
  s += row("Device time", htmlEscape(durationText(r.deviceMs)) + " in " + ratio);
  s += "</dl>";
  for (const std::string& w : r.warnings) s += "<p class=\"warn\">" + htmlEscape(w) + "</p>";
  s += "</section>";
  return s;
}

// Each point style in words, by style number (alarm/alarm_rules.h): a new
// style of the alarm needs its words here.
const char* const STYLE_NAMES[] = {"a plain name", "a name with \"!!\"", "a name with \"!!!\""};
// Indexed by style number, in the same order as STYLE_NAMES. The words are written by hand and not
// made from ladderRings, so a change of a ladder's rings has to be made here as well; styleLegend,
// which counts the rings itself, follows on its own.
const char* const LADDER_TEXTS[] = {
    "plain — 10 km, 5 km, 1 km, 500 m, 100 m",
    "!! — 10 km, 5 km, 1 km, then every 50 m from 450 m and every 25 m to 0 m",
    "!!! — 10 km, 5 km, 1 km, every 100 m from 900 m, every 50 m from 450 m, every 25 m to 0 m",
};
// These two checks stop the build when a style is added without its words, which would otherwise
// let styleLegend and ladderText read past the arrays. They compare the counts only, not the order
// or the wording.
static_assert(sizeof STYLE_NAMES / sizeof STYLE_NAMES[0] == STYLE_COUNT, "every point style has its words in the legend");
static_assert(sizeof LADDER_TEXTS / sizeof LADDER_TEXTS[0] == STYLE_COUNT, "every point style has its ladder in words");

// Each style with its ladder: how many rings, the innermost's radius, and
// the banner.
std::string styleLegend() {
  std::string s;
  for (int style = 0; style < STYLE_COUNT; ++style) {
    // The rings run from the widest to the innermost, so back() is the innermost; each style needs
    // at least one ring for it. Thresholds are in units of about a tenth of a metre, hence the
    // division by ten below: 1000 reads as 100 m.
    std::vector<LadderRing> rings = ladderRings(style);
    s += std::string(style ? "; " : "") + htmlEscape(STYLE_NAMES[style]) + " " + std::to_string(rings.size()) +
         " rings (the innermost " + std::to_string(rings.back().threshold / 10) + " m), a " +
         (bannerStyle(style) == BANNER_RED ? "red" : "white") + " banner";
  }
  return s;
}

// The level chips of the alert table.
std::string levelStyles() {
  // Gives one rule a level, such as ".l2 { background: …; }", which the "chip l2" class in
  // writeAlertsSection picks up. Running over the alarm's own range of levels keeps a new level
  // from showing as white text with no background.
  std::string s;
  for (int level = LOWEST_ALARM_LEVEL; level <= HIGHEST_ALARM_LEVEL; ++level)
    s += ".l" + std::to_string(level) + " { background: " + levelColour(level) + "; }\n";
  return s;
}

// Below 10000 m the distance is in whole metres, from there on in kilometres with one decimal: 850
// gives "850 m" and 12500 gives "12.5 km". The comma joins number and unit into one statement, so
// both belong to their branch without braces.
std::string metresText(double m) {
  std::string t;
  if (m >= 10000) appendOneDecimal(t, m / 1000), t += " km";
  else appendWhole(t, m), t += " m";
  return t;
}

// The route's drawing (which gives the groups of its marks) and the
// points' close-ups come from work of their own.
void writePlotSection(std::ostream& out, const ReplayOptions& o, const ReplayResult& r, SectionWork& drawing,
                      const std::vector<std::vector<size_t>>& groups,
                      AlertMeasuresWork& measureWork, std::future<PointParts>& partsWork,
                      PointParts& parts) {
  out << "<section id=\"plot\"><h2>Route</h2><figure>";
  // The drawing has to be written before groups is read below: the same work that draws the route
  // fills groups, and it is done for sure only once writeTo has returned. Read earlier, the lists
  // could be empty or still changing in another thread.
  drawing.writeTo(out);
  std::string s = "<figcaption class=\"legend\">North is up. Each ring is one step of a point's alarm ladder, drawn as the tool "
       "measures distance, so the route crosses a ring where the tool raises that step. Ring colour by alarm level:";
  for (int level = LOWEST_ALARM_LEVEL; level <= HIGHEST_ALARM_LEVEL; ++level)
    s += std::string("<span class=\"swatch\" style=\"border-color:") + levelColour(level) + "\"></span>" +
         std::to_string(level) + (level == LOWEST_ALARM_LEVEL ? " (10 km, 5 km)" : "");
  s += ". Point styles: " + styleLegend() + ". "
       "Numbered discs are the alerts, as in the table below; a disc moved aside to stay readable is tied to where it "
       "fired by a thin line. Alerts that would pile up are one white disc with their count: click it for the list. "
       "Click a point for its close-up. A name with no room beside its point is left out (the table has it). S and E are the track's start and end, a dashed line a loss of fix. The grid is in "
       "degrees of the " +
       std::string(r.datum == ReplayDatum::World ? "world datum (WGS84)" : "Tokyo datum") + ".";
  if (!o.tiles.empty())
    s += " Map tiles are loaded from " + htmlEscape(o.tiles) +
         " when the page is viewed, which tells that server where the drive went; without them the plain plot shows.";
  s += "</figcaption></figure>";
  out << s;
  // Each group's alerts, shown when its mark is clicked.
  out << "<div class=\"groups\">";
  // Waits for the measures if they are still being made, or makes them here when they were
  // deferred. The reference points into the shared result, which measureWork keeps alive for as
  // long as the lists are written.
  const std::vector<AlertMeasures>& measures = measureWork.get();
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string list = "<div class=\"group\" id=\"group-" + std::to_string(g + 1) + "\"><b>" +
                       std::to_string(groups[g].size()) + " alerts here</b> <a href=\"#plot\">Close</a><ol>";
    // A group holds indices into the result's alerts, which also index the measures. Each item
    // sets its own number by the value attribute, so a group of the fourth and ninth alerts is
    // numbered 4 and 9, as in the alert table, and not 1 and 2. An alert with no distance leaves
    // that part out.
    for (size_t i : groups[g]) {
      std::string n = std::to_string(i + 1);
      const AlertMeasures& m = measures[i];
      list += "<li value=\"" + n + "\"><a href=\"#alert-" + n + "\">" + htmlEscape(r.alerts[i].text) + "</a>" +
              (m.metres ? " — " + metresText(*m.metres) : std::string()) + " · " + deviceSeconds(r.alerts[i].ms) + "</li>";
    }
    out << list << "</ol></div>";
  }
  out << "</div>";
  // A std::future gives its result once, so the parts are moved out to the caller's variable: the
  // close-ups are written here, and the table's rows later by pointsSection. A second get would
  // throw.
  parts = partsWork.get();
  out << "<div class=\"closeups\">";
  for (const std::string& figure : parts.closeUps) out << figure;
  out << "</div></section>";
}

// A style number outside the known ones is shown as the plain ladder, which also keeps the index
// inside LADDER_TEXTS.
std::string ladderText(int style) {
  if (style < 0 || style >= STYLE_COUNT) style = STYLE_PLAIN;
  return LADDER_TEXTS[style];
}


// The three widest rings have thresholds that don't divide into their names: 103000 would read as
// "10300 m", so they are looked up instead. The others are a tenth of the threshold, 4500 giving
// "450 m". The names match the wording of LADDER_TEXTS.
std::string ringText(int threshold) {
  static const int THRESHOLDS[] = {103000, 51000, 11000};
  static const char* NAMES[] = {"10 km", "5 km", "1 km"};
  for (int i = 0; i < 3; ++i)
    if (threshold == THRESHOLDS[i]) return NAMES[i];
  return std::to_string(threshold / 10) + " m";
}

// Each step the drive entered: where it fired on the ground, or that it
// did not and why; and where its ring lies on the ground.
std::string stepsCell(const PointLadder& ladder) {
  // No step entered means there is nothing to open, so the cell is a bare dash. Otherwise the
  // summary counts steps while the list below it counts entries: a step whose ring was entered
  // twice has two items, so the list may be longer than the count.
  if (ladder.stepsEntered == 0) return "<td class=\"steps\">—</td>";
  std::string s = "<td class=\"steps\"><details><summary>" + std::to_string(ladder.stepsFired) + " of " +
                  std::to_string(ladder.stepsEntered) + " fired</summary><ul class=\"steplist\">";
  for (const StepOnDrive& step : ladder.steps) {
    // Steps whose ring the drive stayed out of have no entries and are left out, in line with
    // stepsEntered in the summary.
    if (step.entries.empty()) continue;
    std::string ring = "threshold " + std::to_string(step.threshold) + ": ";
    appendGroundRadii(ring, step.radii.northSouth, step.radii.eastWest);
    for (const RingEntry& e : step.entries) {
      // The presence of firedMetres decides both the words and the item's class, "fired" or
      // "missed", the latter being red in STYLE. A step that didn't fire shows where its ring was
      // entered and, if one is known, the reason.
      std::string what = e.firedMetres ? "fired at " + metresText(*e.firedMetres)
                                       : "<b>not fired</b> (entered at " + metresText(e.enterMetres) + ")" +
                                             (e.reason.empty() ? "" : ": " + htmlEscape(e.reason));
      s += "<li class=\"" + std::string(e.firedMetres ? "fired" : "missed") + "\">" + htmlEscape(step.label) + " — " +
           what + " <span class=\"ring\">(" + ring + ")</span></li>";
    }
  }
  return s + "</ul></details></td>";
}

// Returns markup with the reasons already escaped, so pointRow adds it as it is. Both flags may
// stand together, each closed by ". " so that the note can follow. An empty result means no flag,
// and pointRow relies on that to leave out the row's "flagged" class.
std::string flagsText(const PointLadder& ladder) {
  std::string s;
  if (ladder.withoutLastStep)
    s += "<span class=\"flag\">passed without its last step</span>" +
         (ladder.lastStepReason.empty() ? std::string() : ": " + htmlEscape(ladder.lastStepReason)) + ". ";
  if (ladder.withoutAlert)
    s += "<span class=\"flag\">passed inside a ring without an alert</span>" +
         (ladder.alertReason.empty() ? std::string() : ": " + htmlEscape(ladder.alertReason)) + ". ";
  return s;
}

// A point's row of the table (startLocal: the track's start in device
// local time).
std::string pointRow(const ReplayResult& r, int64_t startLocal, size_t i, const PointLadder& ladder,
                     const PointApproach& a) {
  const ReplayPoint& p = r.points[i];
  // The two notes exclude each other, and a point outside the tool's watched ones gets the first
  // whatever its rings. For a start inside three rings, the widest with threshold 51000, the
  // second reads "starts inside its 5 km ring and 2 others, which stay silent: only entering a
  // ring alerts". The note is plain text until it is escaped in the return below.
  std::string note;
  if (!a.watched)
    note = "not watched: the tool looks at its first " + std::to_string(WATCHED_POINTS) + " points only";
  else if (a.ringsInsideAtStart > 0)
    note = "starts inside its " + ringText(a.widestInsideAtStart) +
           (a.ringsInsideAtStart == 1 ? " ring, which stays silent" : " ring and " +
                std::to_string(a.ringsInsideAtStart - 1) + (a.ringsInsideAtStart == 2 ? " other, which stay silent" : " others, which stay silent")) +
           ": only entering a ring alerts";
  std::string n = std::to_string(i + 1);
  // The number becomes a link only for a watched point with a ladder, as the others have no
  // "closeup-N" figure to open. N counts from 1, like the ids of the rows and of the alerts.
  bool closeUp = a.watched && !ladder.steps.empty();
  std::string number = closeUp ? "<a href=\"#closeup-" + n + "\">" + n + "</a>" : n;
  std::string flags = flagsText(ladder);
  // Flags go in as markup and the note is escaped, so the two can't be joined earlier. The closest
  // approach is counted from the track's start, hence startLocal is added to get a clock time.
  return "<tr class=\"point" + std::string(flags.empty() ? "" : " flagged") + "\" id=\"point-" + n +
         "\"><td class=\"num\">" + number + "</td><td class=\"text\">" + htmlEscape(p.name) + "</td><td>" +
         htmlEscape(ladderText(p.style)) + "</td>" + stepsCell(ladder) + "<td class=\"num\">" +
         metresText(a.closestMetres) + "</td><td class=\"num\">" + htmlEscape(clockOfDay(startLocal + a.closestMs)) +
         "</td><td class=\"num\">" + std::to_string(a.alerts) + "</td><td class=\"note\">" + flags + htmlEscape(note) +
         "</td></tr>";
}

// The table's rows come with the points' shares.
std::string pointsSection(const ReplayResult& r, const PointParts& parts) {
  // The rows were made by pointRow inside the points' work and come in through parts, so this can
  // run only after writePlotSection has filled it. Called sooner, it would give a table with a
  // heading and no rows.
  std::string s = "<section id=\"points\"><h2>Points (" + std::to_string(r.points.size()) + ")</h2>";
  if (r.points.empty()) return s + "<p>The tool's list held no point.</p></section>";
  s += "<p class=\"sub\">Steps: of the steps whose ring the drive entered, those that fired each time; open it for "
       "where each fired on the ground. A number opens the point's close-up.</p>"
       "<table id=\"point-table\"><thead><tr><th>#</th><th>Point</th><th>Ladder</th><th>Steps</th>"
       "<th>Closest approach</th><th>At</th><th>Alerts</th><th>Note</th></tr></thead><tbody>";
  for (const std::string& row : parts.rows) s += row;
  return s + "</tbody></table></section>";
}

// A whole number and its unit, or nothing.
std::string whole(const std::optional<double>& v, const char* unit) {
  // A missing measure gives an empty cell rather than a zero, which would read as a real distance
  // or speed. The unit brings its own leading blank.
  if (!v) return "";
  std::string t;
  appendWhole(t, *v);
  return t + unit;
}

// Written row by row: a long drive's table is the biggest part of the page.
void writeAlertsSection(std::ostream& out, const ReplayResult& r,
                        const std::vector<AlertMeasures>& measures) {
  out << "<section id=\"alerts\"><h2>Alerts (" << r.alerts.size() << ")</h2>";
  if (r.alerts.empty()) {
    out << "<p>No alert fired.</p></section>";
    return;
  }
  out << "<p class=\"sub\">Distance is on the ground (WGS84); the tool's is its own measure, the number its ladder "
         "compares (units of about a tenth of a metre, a latitude difference counted more than a longitude one), so a "
         "step fires where the tool's number crosses the step, which on the ground may be up to a tenth farther. "
         "Warning: the seconds from the alert to the drive's closest approach to the point on that pass, as driven, "
         "and the seconds the distance takes at the alert's speed.</p>"
         "<table id=\"alert-table\"><thead><tr><th>#</th><th>Device time</th><th>Local time</th><th>Text</th>"
         "<th>Distance</th><th>Tool's distance</th><th>Speed</th><th>To closest</th><th>To point</th><th>Level</th>"
         "<th>Sound</th><th>Point</th></tr></thead><tbody>";
  // Alerts and measures are matched by index, so measures must have an entry for each alert, in
  // the same order. The number i + 1 is the one used in the route's group lists and in the
  // banners, which link to "alert-N" here.
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    const AlertMeasures& m = measures[i];
    std::string n = std::to_string(i + 1);
    // An alert whose shot is 0 has no screenshot, and its number stays plain. The test has to
    // agree with writeBannersSection, which makes a "shot-N" figure for exactly the alerts with
    // another value; otherwise the link would lead nowhere.
    std::string numberCell = a.shot == 0 ? n : "<a href=\"#shot-" + n + "\">" + n + "</a>";
    std::string tool = m.toolDistance ? std::to_string(*m.toolDistance) + " (" + std::to_string(*m.toolDistance / 10) + " m)" : "";
    out << "<tr class=\"alert\" id=\"alert-" << n << "\"><td class=\"num\">" << numberCell << "</td><td class=\"num\">"
        << deviceSeconds(a.ms) << "</td><td class=\"num\">" << htmlEscape(clockOfDay(a.localMs))
        << "</td><td class=\"text\">" << htmlEscape(a.text) << "</td><td class=\"num dist\">" << whole(m.metres, " m")
        << "</td><td class=\"num tool\">" << tool << "</td><td class=\"num speed\">" << whole(m.speedKmh, " km/h")
        << "</td><td class=\"num closest\">" << whole(m.toClosestS, " s") << "</td><td class=\"num topoint\">"
        << whole(m.toPointS, " s") << "</td><td><span class=\"chip l" << a.level << "\">" << a.level
        << "</span></td><td><code>" << htmlEscape(std::string(a.sound())) << "</code> <button type=\"button\" class=\"play\" "
        << "data-sound=\"" << htmlEscape(std::string(a.sound())) << "\" title=\"Play the alert's sound\">&#9654;</button></td><td>"
        << htmlEscape(pointName(r, a.pointIndex)) << "</td></tr>";
  }
  out << "</tbody></table></section>";
}

// Written figure by figure, each screenshot read as it is embedded.
void writeBannersSection(std::ostream& out, const ReplayOptions& o, const ReplayResult& r) {
  out << "<section id=\"banners\"><h2>Banners</h2>";
  size_t shots = 0;
  // Counted ahead of the loop because the empty case needs other words and no list, and the
  // closing notes compare this count with the alerts and with the embedded screenshots.
  for (const ReplayAlert& a : r.alerts) shots += a.shot != 0;
  if (shots == 0) {
    out << "<p>No screenshot was taken.</p></section>";
    return;
  }
  std::string s = "<p class=\"sub\">The screen right after each alert's tick, with its banner.</p><div class=\"shots\">";
  size_t embedded = 0;
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    const ReplayAlert& a = r.alerts[i];
    if (a.shot == 0) continue;
    std::filesystem::path file = alertScreenshot(o.outDir, a);
    std::string n = std::to_string(i + 1);
    std::string caption = "<figcaption><a href=\"#alert-" + n + "\">#" + n + "</a> " + deviceSeconds(a.ms) + " — " +
                          htmlEscape(a.text) + "</figcaption>";
    // The limit counts screenshots really embedded, so one that can't be read uses up none of it
    // and is linked instead. Once the limit is reached no more files are read, which bounds the
    // size of the page.
    std::string bytes = embedded < MAX_EMBEDDED_SCREENSHOTS ? fileBytes(file) : std::string();
    // Both forms are made of letters, digits and "+/=:;,-._~%" only: no
    // byte of them needs an entity.
    std::string src;
    if (!bytes.empty()) {
      src = "data:image/png;base64," + base64(bytes);
      ++embedded;
    } else {
      // The link is relative to the page, which lies in the output folder beside "alerts". The
      // name is percent-encoded, so a blank, a quote or a non-ASCII letter in it can't break the
      // attribute.
      src = "alerts/" + urlPath(pathText(file.filename()));
    }
    s += "<figure id=\"shot-" + n + "\"><img src=\"" + src + "\" width=\"" + std::to_string(o.screenWidth) +
         "\" height=\"" + std::to_string(o.screenHeight) + "\" alt=\"Screen at alert " + n + "\">" + caption + "</figure>";
    // Each figure is written out and the text cleared before the next, so at most one screenshot
    // is held here at a time. The first pass also carries the heading and the opening of the list,
    // and after the loop s holds only the closing part.
    out << s;
    s.clear();
  }
  s += "</div>";
  if (shots < r.alerts.size())
    s += "<p class=\"sub\">Screenshots were taken of the first " + std::to_string(shots) + " alerts.</p>";
  if (embedded < shots)
    s += "<p class=\"sub\">" + std::to_string(shots - embedded) +
         " further screenshots are linked to their files in the alerts folder beside this page.</p>";
  out << s << "</section>";
}

// The log's path on the device is always shown, but it becomes a link only if the log is also a
// file on the host that can be given relative to the output folder. With no line written there is
// no first or last line to show, so the section ends early.
std::string trackLogSection(const ReplayOptions& o, const ReplayResult& r) {
  const TrackLogSummary& log = r.trackLog;
  std::string s = "<section id=\"tracklog\"><h2>Track log</h2>";
  if (log.lines == 0) return s + "<p>No line was written to the track log.</p></section>";
  std::string link = htmlEscape(log.devicePath);
  std::error_code ec;
  // The link is relative so that it still works when the output folder and the log are moved
  // together. The error code keeps a failure from throwing, which would lose the whole report over
  // one link; generic_string gives the forward slashes a URL needs, on Windows too.
  std::filesystem::path relative = log.file.empty() ? log.file : std::filesystem::relative(log.file, o.outDir, ec);
  if (!log.file.empty() && !ec)
    link = "<a href=\"" + htmlEscape(urlPath(relative.generic_string())) + "\">" + htmlEscape(log.devicePath) + "</a>";
  s += "<dl class=\"summary\">";
  s += row("File", link);
  s += row("Lines", std::to_string(log.lines));
  s += row("First", "<span class=\"log\">" + htmlEscape(log.first) + "</span>");
  s += row("Last", "<span class=\"log\">" + htmlEscape(log.last) + "</span>");
  return s + "</dl></section>";
}

}  // namespace

// Encodes byte by byte, so a UTF-8 letter becomes several escapes: "é" is the bytes C3 A9 and
// gives "%C3%A9", and a blank gives "%20". The slash is kept, as whole paths are passed in. The
// bytes are taken as unsigned, since a negative char would index outside HEX.
std::string urlPath(const std::string& path) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("-._~/", c) != nullptr;
    // strchr also finds the terminating zero of its string, so a zero byte counts as plain above;
    // the extra test sends it to be written as "%00".
    if (plain && c) out += static_cast<char>(c);
    else out += std::string("%") + HEX[c >> 4] + HEX[c & 15];
  }
  return out;
}

// Escapes both kinds of quotes, so the result fits in attributes as well as in text. For "a<b" the
// loop stops at 1, appends "a" and "&lt;" and sets from to 2, and the last append adds "b". One
// pass over the source means that the "&" of an added entity is not escaped again, but calling
// this on escaped text would do so.
std::string htmlEscape(const std::string& text) {
  // The plain runs between the bytes that need an entity go as they are.
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char* entity = nullptr;
    switch (text[at]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      default: continue;
    }
    out.append(text, from, at - from);
    out += entity;
    from = at + 1;
  }
  out.append(text, from, std::string::npos);
  return out;
}

void writeReplayReportHtml(std::ostream& out, const Track& track, const ReplayOptions& options,
                           const ReplayResult& result, AlertMeasuresWork measureWork = {}) {
  std::string title = "Replay of " + pathText(std::filesystem::path(track.file).filename());
  out << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
      << htmlEscape(title) << "</title><style>" << STYLE << levelStyles() << "</style></head><body><main>";
  out << "<h1>" << htmlEscape(title) << "</h1><p class=\"sub\">What the proximity alarm did on this drive, with the points of "
      << fileName(options.points) << ".</p>";
  if (result.status != 0) out << "<p class=\"problem\">The run stopped early: " << htmlEscape(result.problem) << "</p>";
  // Each part of the page below the summary is made while those before it
  // are written (in turn, where the replay keeps to one thread): the
  // points' shares (their ladders, closest approaches and close-ups, most
  // of the work, on a few threads), the route's drawing, the alerts'
  // measures with the table they give, and the banners.
  const bool apart = options.screenshotThread;
  // With async the parts are made at once on threads of their own; with deferred each runs in the
  // calling thread when its result is first asked for. The page is the same either way, as it is
  // written in one fixed order below.
  const std::launch how = apart ? std::launch::async : std::launch::deferred;
  int64_t startLocal = replayLocalStartMs(track) + replayTrackStartMs(track);
  // The row maker is passed into the points' work, so the table's rows are built along with the
  // ladders. It is called by reference from that work and so must outlive it: declared before
  // partsWork, it is destroyed after the future, whose destructor waits for a running async task.
  auto row = [&](size_t k, const PointLadder& ladder, const PointApproach& approach) {
    return pointRow(result, startLocal, k, ladder, approach);
  };
  std::future<PointParts> partsWork = std::async(how, [&] { return pointParts(track, result.datum, result, row, apart); });
  // Filled by the drawing below, which keeps a pointer to it, so it is declared first to outlive
  // that work. Nothing may read it until drawing.writeTo has returned.
  std::vector<std::vector<size_t>> groups;
  SectionWork drawing(apart, [&](std::ostream& s) {
    writeRoutePlotSvg(s, track, result.datum, result.points, result.alerts, options.tiles, &groups);
  });
  // A caller that already has the measures, or has them under way, passes them in and they are not
  // worked out again. The result is shared because both the alert table and the route's group
  // lists read it, and a plain future could be read once only.
  if (!measureWork.valid())
    measureWork = std::async(how, [&] { return alertMeasures(track, result.datum, result); }).share();
  // Takes its own copy of measureWork: a shared_future may be read from several threads when each
  // has its own copy, not through one object. The copy has to be made after the check above, or it
  // could be an empty one whose get is not allowed.
  SectionWork alertTable(apart, [&result, measureWork](std::ostream& s) { writeAlertsSection(s, result, measureWork.get()); });
  SectionWork banners(apart, [&](std::ostream& s) { writeBannersSection(s, options, result); });
  out << summarySection(track, options, result);
  PointParts parts;
  // From here on the order of calls is the order of the page, and also a need: this call fills
  // parts, which pointsSection reads next. The alert table and the banners may be finished long
  // before, but their text waits for its turn in writeTo.
  writePlotSection(out, options, result, drawing, groups, measureWork, partsWork, parts);
  out << pointsSection(result, parts);
  alertTable.writeTo(out);
  banners.writeTo(out);
  out << trackLogSection(options, result);
  out << "<footer>Written by vtalarm-sim replay.</footer></main>";
  // The alert rows' play buttons: the served page's own sounds.
  out << "<script>" << reportSoundsScript() << PLAY_BUTTONS_SCRIPT << "</script></body></html>\n";
}

// The whole page as one string, embedded screenshots included, so it can be large;
// writeReplayReport streams to the file instead. No measures are passed, so the page works them
// out itself.
std::string replayReportHtml(const Track& track, const ReplayOptions& options, const ReplayResult& result) {
  std::ostringstream out;
  writeReplayReportHtml(out, track, options, result);
  return out.str();
}

// Returns the path of the page, or an empty path on failure with the reason in problem, which may
// be null. The caller must test the path for being empty, as a failed write is not thrown from
// here.
std::filesystem::path writeReplayReport(const Track& track, const ReplayOptions& options, const ReplayResult& result,
                                        std::string* problem, const std::function<void()>& beforeInPlace,
                                        AlertMeasuresWork measures) {
  std::filesystem::path file = options.outDir / "report.html";
  std::string failed = writeWholeFile(file, [&](std::ostream& out) {
    writeReplayReportHtml(out, track, options, result, measures);
    // Runs when the page's last byte has gone to the stream but before writeWholeFile has finished
    // with the file, so a caller can complete other work first. An empty function is skipped,
    // since calling one would throw.
    if (beforeInPlace) beforeInPlace();
  });
  if (!failed.empty()) {
    if (problem) *problem = failed;
    return {};
  }
  return file;
}

}  // namespace sim
