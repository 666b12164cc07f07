// call_log.h - one event line to the call log of the Wine tier (call_log.cpp).
#ifndef VTALARM_WIN32_DESKTOP_CALL_LOG_H
#define VTALARM_WIN32_DESKTOP_CALL_LOG_H

#include <string>

#include "event_line.h"

// Appends the event with its fields (event_line.h), "t" counted from
// VTALARM_T0, when VTALARM_CALL_LOG names a file.
void callLog(const std::string& event, eventlog::EventJson fields);

#endif
