// steps_state.cpp - the step `state` (true): the event `state` with every
// field of the tool's AppState, named as the field. Handles (windows,
// menus, device contexts, hooks) are null or their number; the saved
// window procedure, whose address changes from run to run, is null or 1;
// texts are UTF-8 strings (up to the terminator, never past the field),
// `lastDistance` and `powerHistory` arrays and `zoomBarRect` [l, t, r, b].
// The record read is the one of the copy of the tool running at that time.
#include <windows.h>

#include "app/app_state.h"
#include "core/device.h"
#include "run/run.h"
#include "steps/steps.h"

namespace sim {

namespace {

template <size_t N>
std::string fieldText(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return dev::utf8(std::u16string(field, n));
}

Json handle(const void* h) {
  if (!h) return nullptr;
  return dev::handleValue(h);
}

// Events must come out the same in every run of a scenario.
Json procHandle(WNDPROC proc) {
  if (!proc) return nullptr;
  return uint64_t{1};
}

template <class T, size_t N>
Json numbers(const T (&values)[N]) {
  Json out = Json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}

void checkState(const Json& v, const std::string& place, Checker& c) {
  if (!v.is_boolean() || !v.get<bool>()) c.problem(place, "expected true, got " + describeJson(v));
}

void emitState(const Step&, Run&) { dev::device().emit("state", appStateFields()); }

}  // namespace

Json appStateFields() {
  const AppStateRecord& s = AppState;
  return Json{
      {"scale", s.scale},
      {"cardName", fieldText(s.cardName)},
      {"hostExePath", fieldText(s.hostExePath)},
      {"logFolder", fieldText(s.logFolder)},
      {"hostEdition", s.hostEdition},
      {"appInstance", handle(s.appInstance)},
      {"alarmSoundEnabled", s.alarmSoundEnabled},
      {"keyOptionEnabled", s.keyOptionEnabled},
      {"powerOptionEnabled", s.powerOptionEnabled},
      {"mainWindow", handle(s.mainWindow)},
      {"pointList", handle(s.pointList)},
      {"coordLabel", handle(s.coordLabel)},
      {"fileLabel", handle(s.fileLabel)},
      {"folderLabel", handle(s.folderLabel)},
      {"menuBar", handle(s.menuBar)},
      {"menuHandle", handle(s.menuHandle)},
      {"savedListProc", procHandle(s.savedListProc)},
      {"clearTypeKeyMissing", s.clearTypeKeyMissing},
      {"screenWidth", s.screenWidth},
      {"screenHeight", s.screenHeight},
      {"searchAppPath", fieldText(s.searchAppPath)},
      {"targetWindow", handle(s.targetWindow)},
      {"targetDC", handle(s.targetDC)},
      {"currentLon", s.currentLon},
      {"currentLat", s.currentLat},
      {"readPhase", s.readPhase},
      {"rcmPath", fieldText(s.rcmPath)},
      {"lastDistance", numbers(s.lastDistance)},
      {"alertIndex", s.alertIndex},
      {"alertStyle", s.alertStyle},
      {"alertCountdown", s.alertCountdown},
      {"alertText", fieldText(s.alertText)},
      {"keyHook", handle(s.keyHook)},
      {"zoomBarRect", Json::array({s.zoomBarRect.left, s.zoomBarRect.top, s.zoomBarRect.right, s.zoomBarRect.bottom})},
      {"zoomBarX", s.zoomBarX},
      {"powerHistory", numbers(s.powerHistory)},
      {"trackLogEnabled", s.trackLogEnabled},
      {"trackLogName", fieldText(s.trackLogName)},
  };
}

void addStateSteps(std::vector<StepKind>& table) { table.push_back({"state", checkState, emitState}); }

}  // namespace sim
