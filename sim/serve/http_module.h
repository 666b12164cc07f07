// http_module.h - what the runner and its HTTP module (vtalarm-serve.so,
// built from serve/http/ and kept next to the runner) hand each other. The
// module holds the HTTP library, which brings a TLS library whose start-up
// costs more than a whole short run; only `serve` loads it.
//
// The session is reached through the calls below alone, so the module needs
// nothing of the runner's own code, and no exception crosses between them.
#ifndef VTALARM_SIM_SERVE_HTTP_MODULE_H
#define VTALARM_SIM_SERVE_HTTP_MODULE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serve/session.h"

namespace sim {

inline constexpr const char* HTTP_MODULE_FILE = "vtalarm-serve.so";
inline constexpr const char* HTTP_MODULE_SERVE = "vtaServeHttp";
inline constexpr const char* HTTP_MODULE_STOP = "vtaStopHttp";

struct HttpServeCalls {
  int port = 0;  // as ServeOptions::port
  std::function<ServeSnapshot(uint64_t frameSeen, uint64_t stateSeen, uint64_t eventsSeen,
                              std::chrono::milliseconds timeout, uint64_t* stateVersion, bool stateWakes)>
      waitForChange;
  std::function<std::vector<SharedEvent>(uint64_t from, size_t limit, uint64_t* first)> eventsFrom;
  std::function<Json()> eventLog;
  std::function<std::string(const Json& input)> submit;
  std::function<std::string(const Json& request)> control;
  // Saves the session into a folder of its own; *saved gets {"saved":
  // the scenario file}. "" when it is there, else why not.
  std::function<std::string(Json* saved)> saveScenario;
  std::function<void(const std::string& line)> say;       // the address line
  std::function<void(const std::string& line)> complain;  // a problem
};

// The module's two entry points, found by name.
using HttpServeEntry = int (*)(const HttpServeCalls* calls);
using HttpStopEntry = void (*)();

}  // namespace sim

#endif
