// host_schema.h - the check of a scenario's `host` object (the stand-in
// host's start state), one entry per key in host_schema.cpp. The value is
// kept as written for the stand-in host, which reads it at start.
#ifndef VTALARM_SIM_MODEL_HOST_SCHEMA_H
#define VTALARM_SIM_MODEL_HOST_SCHEMA_H

#include <string>

#include "model/checker.h"

namespace sim {

void checkHost(const Json& host, const std::string& place, Checker& checker);

// A position shown by the host, {lon, lat}: each arc-milliseconds (an
// integer) or a read-out text such as "139°44′28.86". Any text is drawn as
// it is, malformed ones included; with wellFormed a text must be a proper
// read-out (see host::readoutValue). False after reporting a problem.
bool checkPosition(const Json& v, const std::string& place, Checker& checker, bool wellFormed);

}  // namespace sim

#endif
