// serve_wait.h - waiting for a served session's state in the tests.
#ifndef VTALARM_TESTS_SERVE_WAIT_H
#define VTALARM_TESTS_SERVE_WAIT_H

#include <chrono>

#include "serve/session.h"

namespace testsupport {

// Waits until the session's state satisfies done (or the time passes).
template <class F>
bool waitFor(sim::ServeSession& s, F done, std::chrono::seconds patience = std::chrono::seconds(10)) {
  uint64_t frame = 0, state = 0, events = 0;
  for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
    uint64_t version = 0;
    sim::ServeSnapshot snap = s.waitForChange(frame, state, events, std::chrono::milliseconds(20), &version);
    frame = snap.frame;
    events = snap.eventsEnd;
    if (version != state && !snap.state.is_null() && done(snap.state)) return true;
    state = version;
  }
  return false;
}

}  // namespace testsupport

#endif
