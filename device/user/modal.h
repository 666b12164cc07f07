// modal.h - how the scripted user answers the modal message boxes and the
// file-open dialog. Answers are queued by the runner before or during a
// run; each is used once.
#ifndef VTALARM_DEVICE_USER_MODAL_H
#define VTALARM_DEVICE_USER_MODAL_H

#include <cstdint>
#include <string>

namespace dev {

struct Answer {
  // A message box answer: used by the first box whose text contains match.
  std::u16string match;
  std::string answer;  // "yes", "no", "cancel" or "ok"
  // A file dialog answer (dialog == "open"): pick a device path, or cancel.
  std::string dialog;
  std::u16string pick;
  bool cancel = false;
  uint64_t afterMs = 1000;
};

// Adds an answer at the end of the list.
void addAnswer(const Answer& answer);
// Answers not used yet, in order.
size_t unusedAnswers();

// The time a box or dialog waits for the user when no answer fits.
constexpr uint64_t DEFAULT_ANSWER_MS = 1000;

}  // namespace dev

#endif
