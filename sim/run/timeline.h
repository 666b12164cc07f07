// timeline.h - the two forms of the event log: the readable timeline (one
// line per event, device time first) and JSON Lines (one compact object a
// line, exactly the event as the device recorded it).
#ifndef VTALARM_SIM_TIMELINE_H
#define VTALARM_SIM_TIMELINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/checker.h"

namespace sim {

// "   12.345  label     coord  503068860,128482120" (no newline).
std::string timelineLine(const Json& event);

// What the readable timeline shows, and what it has seen for its closing
// summary. By default every event, each kind introduced by a legend line
// the first time it appears; `only` keeps just the kinds named; quiet
// keeps the alerts (alarm sounds), boxes and dialogs and a halt.
struct TimelineView {
  bool legend = true;
  std::set<std::string> only;   // empty: every kind
  std::set<std::string> seen;   // kinds introduced already
  size_t alerts = 0, boxes = 0;
  std::vector<std::string> filesWritten;  // device paths and screenshots, in order, once each
};
TimelineView quietTimelineView();

// The event kinds the timeline knows, and the legend line of one ("" for
// a kind it does not know).
const std::vector<std::string>& timelineKinds();
std::string timelineLegend(const std::string& kind);

// The lines (each with its newline) the event adds under the view: none
// when its kind is not shown, else a legend line on first use and the
// event's line. Counts the event for the summary either way.
std::string timelineLines(const Json& event, TimelineView& view);
// "summary: 3 alerts, 1 box, 2 files written (...), exit code 0".
std::string timelineSummary(const TimelineView& view, int exitCode);

}  // namespace sim

#endif
