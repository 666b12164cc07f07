// fuzz_settings.cpp - the three settings files beside the tool's
// executable (cardname.txt, mappath.txt, vta.txt) read through the
// start-up's own readers, and the values used where start-up uses them:
// the card name in the storage-card test and the host search, the map path
// as the log folder of a track log line.
//
// Input: one byte saying which of the three files exist (bits 0 to 2), then
// the bytes every existing file holds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/startup.h"
#include "harness.h"
#include "kernel/storage.h"
#include "tracklog/track_log.h"

namespace {

const char16_t* const FILES[] = {u"\\Windows\\cardname.txt", u"\\Windows\\mappath.txt", u"\\Windows\\vta.txt"};

void checkOption(const char* name, int value) {
  if (value == 0 || value == 1) return;
  std::fprintf(stderr, "%s is %d\n", name, value);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::device();
  fuzzsupport::clearStorage();
  fuzzsupport::InputReader in(data, size);
  int present = in.byte();
  std::string content(reinterpret_cast<const char*>(in.rest()), in.restSize());
  for (int i = 0; i < 3; ++i)
    if (present & (1 << i)) dev::writeDeviceFile(FILES[i], content);
  fuzzsupport::runAsProgram([] {
    fuzzsupport::makeToolWindow();
    WCHAR value[TEXT_FIELD_UNITS];
    findCardFolder();
    if (readFirstLine(CARD_NAME_FILE, value, TEXT_FIELD_UNITS)) wcscpy(AppState.cardName, value);
    findHostExecutable();
    findHostEdition();
    readHostMapFolder();
    if (readFirstLine(MAP_PATH_FILE, value, TEXT_FIELD_UNITS)) wcscpy(AppState.logFolder, value);
    SetWindowTextW(AppState.folderLabel, AppState.logFolder);
    applyOptionFile();
    checkOption("alarmSoundEnabled", AppState.alarmSoundEnabled);
    checkOption("keyOptionEnabled", AppState.keyOptionEnabled);
    checkOption("powerOptionEnabled", AppState.powerOptionEnabled);
    // The map path is the prefix of every track log path.
    wcscpy(AppState.trackLogName, TEXT("091218_103005.CSV"));
    AppState.trackLogEnabled = 1;
    AppState.currentLon = 503068860;
    AppState.currentLat = 128482120;
    writeTrackLogLine();
    fuzzsupport::checkAppStateTexts();
  });
  return 0;
}
