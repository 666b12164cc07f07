// progress.h - the progress bar of long runs: one line on a terminal,
// redrawn in place when the part done changes, cleared at the end. Without
// a stream it does nothing.
#ifndef VTALARM_SIM_PROGRESS_H
#define VTALARM_SIM_PROGRESS_H

#include <cstdint>
#include <ostream>
#include <string>

namespace sim {

inline constexpr int PROGRESS_BAR_WIDTH = 30;

class ProgressBar {
 public:
  // out: where the bar is drawn, or null for none; totalMs: the device
  // time of the whole run.
  ProgressBar(std::ostream* out, uint64_t totalMs, std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // The run has reached deviceMs; redraws when the shown thousandth moves.
  void update(uint64_t deviceMs);
  // Removes the bar from the line (also done by the destructor).
  void finish();

 private:
  std::ostream* out_;
  uint64_t totalMs_;
  std::string label_;
  int shown_ = -1;   // thousandths drawn last
  bool drawn_ = false;
};

// "1:02:03" (hours not padded), or "2:03" under an hour.
std::string clockDuration(uint64_t ms);

// True when standard error is a terminal.
bool stderrIsTerminal();

}  // namespace sim

#endif
