// server.h - the served page's HTTP side: a server on the loopback address
// that hands out the page's own assets, the device's screen and its state,
// and takes the person's inputs for the session. Every request must name
// the server itself in Host (and in Origin, when there is one); every
// request that reads the device or drives it must carry the session token
// (header X-Session-Token, or ?token= for the event stream). Anything else
// is answered 403, an unknown path 404.
#ifndef VTALARM_SIM_SERVE_SERVER_H
#define VTALARM_SIM_SERVE_SERVER_H

#include <functional>
#include <ostream>
#include <string>

#include "serve/session.h"

namespace sim {

inline constexpr int SERVE_DEFAULT_PORT = 8080;
// Ports tried after a taken one before giving up.
inline constexpr int SERVE_PORT_TRIES = 100;
inline constexpr const char* SERVE_ADDRESS = "127.0.0.1";
inline constexpr size_t SERVE_MAX_BODY = 64 * 1024;

struct ServeOptions {
  int port = SERVE_DEFAULT_PORT;  // 0: any free port
  std::ostream* out = nullptr;    // the address line goes here
  std::ostream* err = nullptr;
};

// A fresh random session token (32 hex digits).
std::string newSessionToken();

// The checks of one request, by its headers: "" when it may go on, else
// why it is refused. needsToken: the path reads or drives the device.
std::string requestRefusal(const std::string& host, const std::string& origin, const std::string& token,
                           const std::string& expectedToken, int port, bool needsToken);

// Serves the session until stopServing() is called (or a signal asks the
// program to end). Gives 0, or 1 when no port could be bound.
int serveSession(ServeSession& session, const ServeOptions& options);
void stopServing();

}  // namespace sim

#endif
