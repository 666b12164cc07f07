// server.h - the served page's HTTP side: a server on the loopback address
// that hands out the page's own assets, the device's screen and its state,
// and takes the person's inputs for the session. Every request must name
// the server itself in Host (and in Origin, when there is one); every
// request that reads the device or drives it must carry the session token
// (header X-Session-Token, or ?token= for the event stream). Anything else
// is answered 403, an unknown path 404, a body that is not what the path
// takes 400 (or 409 when the session cannot take it now), each with
// {"refused": one line}. The bounds of size, time and connections are the
// HTTP front's (http_front.h).
#ifndef VTALARM_SIM_SERVE_SERVER_H
#define VTALARM_SIM_SERVE_SERVER_H

#include <functional>
#include <ostream>
#include <string>

#include "serve/session.h"

namespace sim {

inline constexpr int SERVE_DEFAULT_PORT = 8080;
// Without a port given, the ports tried from SERVE_DEFAULT_PORT on before
// giving up; a port given is that port or none.
inline constexpr int SERVE_PORT_TRIES = 100;
inline constexpr const char* SERVE_ADDRESS = "127.0.0.1";
// Event streams open at once (a page keeps one); one more is refused 503.
inline constexpr int SERVE_MAX_STREAMS = 8;
// serveSession's result when the port given is another program's.
inline constexpr int SERVE_PORT_TAKEN = 2;

struct ServeOptions {
  int port = SERVE_DEFAULT_PORT;  // 0: any free port
  bool portGiven = false;         // the person named the port: that one or none
  std::ostream* out = nullptr;    // the address line goes here
  std::ostream* err = nullptr;
};

// A fresh random session token (32 hex digits).
std::string newSessionToken();

// The checks of one request, by its headers: "" when it may go on, else
// why it is refused. needsToken: the path reads or drives the device.
std::string requestRefusal(const std::string& host, const std::string& origin, const std::string& token,
                           const std::string& expectedToken, int port, bool needsToken);

// Serves the session until stopServing() is called or SIGINT or SIGTERM
// comes; open connections are closed then, slow or not. Gives 0, 1 when no
// port could be bound, SERVE_PORT_TAKEN when the port given is taken.
int serveSession(ServeSession& session, const ServeOptions& options);
void stopServing();

}  // namespace sim

#endif
