// progress.cpp - the progress bar: "label [#######.......]  42.0%  0:12 / 1:00".
#include "files/progress.h"

#include <unistd.h>

#include <cstdio>

namespace sim {

// A total of 0 becomes 1 because update() divides by it. The stream is not owned and must outlive
// the bar, since the destructor may still write to it.
ProgressBar::ProgressBar(std::ostream* out, uint64_t totalMs, std::string label)
    : out_(out), totalMs_(totalMs == 0 ? 1 : totalMs), label_(std::move(label)) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t deviceMs) {
  if (!out_) return;
  // The cap keeps thousandths at 1000 or less, so the count of dots below cannot go negative
  // before its cast to size_t.
  if (deviceMs > totalMs_) deviceMs = totalMs_;
  int thousandths = static_cast<int>(deviceMs * 1000 / totalMs_);
  if (thousandths == shown_) return;
  shown_ = thousandths;
  // Rounded down: 420 thousandths give 420 * 30 / 1000 = 12 marks and 18 dots.
  int filled = thousandths * PROGRESS_BAR_WIDTH / 1000;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(PROGRESS_BAR_WIDTH - filled), '.');
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", thousandths / 10.0);
  *out_ << '\r' << label_ << " [" << bar << "] " << percent << "  " << clockDuration(deviceMs) << " / "
        << clockDuration(totalMs_) << std::flush;
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!out_ || !drawn_) return;
  // Carriage return, then erase to the end of the line.
  *out_ << "\r\x1b[K" << std::flush;
  // A second finish(), such as the destructor's, then writes nothing.
  drawn_ = false;
}

// Part seconds are dropped: 59999 ms gives "0:59".
std::string clockDuration(uint64_t ms) {
  uint64_t s = ms / 1000;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
  return text;
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace sim
