// call_log.h - one JSON line to the call log of the Wine tier (call_log.cpp).
#ifndef VTALARM_WIN32_DESKTOP_CALL_LOG_H
#define VTALARM_WIN32_DESKTOP_CALL_LOG_H

#include <string>

void callLog(const std::string& json);

#endif
