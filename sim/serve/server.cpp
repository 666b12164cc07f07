// server.cpp - serving a session: loads the runner's HTTP module (next to
// the runner's own file) on first use and hands it the session's calls.
// Nothing else of the runner loads the HTTP library, so every other command
// starts without it.
#include "serve/server.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <type_traits>

#include "files/shown_text.h"
#include "serve/http_module.h"

namespace sim {

namespace {

struct HttpModule {
  HttpServeEntry serve = nullptr;
  HttpStopEntry stop = nullptr;
  std::string problem;
};

std::filesystem::path moduleFile() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : self.parent_path()) / HTTP_MODULE_FILE;
}

// Loaded once and kept for the process's life.
HttpModule& httpModule() {
  static HttpModule module;
  static std::once_flag once;
  std::call_once(once, [] {
    std::filesystem::path file = moduleFile();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      module.problem = "cannot load " + file.string() + ": " + (why ? why : "unknown error");
      return;
    }
    module.serve = reinterpret_cast<HttpServeEntry>(dlsym(handle, HTTP_MODULE_SERVE));
    module.stop = reinterpret_cast<HttpStopEntry>(dlsym(handle, HTTP_MODULE_STOP));
    if (!module.serve || !module.stop) {
      module.serve = nullptr;
      module.stop = nullptr;
      module.problem = file.string() + " is not the runner's HTTP module";
    }
  });
  return module;
}

// Runs call. What it throws stays on this side: the module has a C++
// library of its own (the runner's is linked in), so an exception must not
// cross into it. A refusal call then gives the reason as its refusal, any
// other call an empty value.
template <class Call>
auto caught(Call call, bool refusal = false) -> decltype(call()) {
  std::string reason = "the request could not be carried out";
  try {
    return call();
  } catch (const std::exception& e) {
    if (*e.what()) reason = e.what();
  } catch (...) {
  }
  if constexpr (std::is_same_v<decltype(call()), std::string>)
    if (refusal) return reason;
  return {};
}

}  // namespace

int serveSession(ServeSession& session, const ServeOptions& options) {
  HttpModule& module = httpModule();
  if (!module.serve) {
    if (options.err) *options.err << "vtalarm-sim serve: " << module.problem << '\n';
    return 1;
  }
  HttpServeCalls calls;
  calls.port = options.port;
  calls.waitForChange = [&session](uint64_t frameSeen, uint64_t stateSeen, uint64_t eventsSeen,
                                   std::chrono::milliseconds timeout, uint64_t* stateVersion, bool stateWakes) {
    return caught([&] { return session.waitForChange(frameSeen, stateSeen, eventsSeen, timeout, stateVersion, stateWakes); });
  };
  calls.eventsFrom = [&session](uint64_t from, size_t limit, uint64_t* first) {
    return caught([&] { return session.eventsFrom(from, limit, first); });
  };
  calls.eventLog = [&session] { return caught([&] { return session.eventLog(); }); };
  calls.submit = [&session](const Json& input) { return caught([&] { return session.submit(input); }, true); };
  calls.control = [&session](const Json& request) { return caught([&] { return session.control(request); }, true); };
  calls.saveScenario = [&session](Json* saved) -> std::string {
    try {
      std::filesystem::path file = session.saveSession();
      std::error_code ec;
      std::filesystem::path full = std::filesystem::absolute(file, ec);
      *saved = {{"saved", shownPath(ec ? file : full)}};
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  };
  calls.say = [out = options.out](const std::string& line) {
    if (out) *out << line << std::endl;
  };
  calls.complain = [err = options.err](const std::string& line) {
    if (err) *err << line << '\n';
  };
  return module.serve(&calls);
}

void stopServing() {
  HttpModule& module = httpModule();
  if (module.stop) module.stop();
}

}  // namespace sim
