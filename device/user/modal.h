// modal.h - how the scripted user answers the modal message boxes and the
// file-open dialog. Answers are queued by the runner before or during a
// run; each is used once.
#ifndef VTALARM_DEVICE_USER_MODAL_H
#define VTALARM_DEVICE_USER_MODAL_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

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

// ---- a live user ----
// With a live user (a person at the served page), a box or dialog that no
// queued answer fits stays open until answerLiveBox() is called. Its
// `box` / `dialog` event is emitted when it opens with "answer" and
// "after" null, and both are filled in, in the device's event record, when
// the person answers: the record then reads as a scripted run with that
// answer queued would have written it.
void setLiveUser(bool on);

struct LiveButton {
  std::string answer;  // "yes", "no", "cancel", "ok"
  RECT rect{};         // screen pixels: where a tap chooses it
};

struct LiveBox {
  HWND window = nullptr;
  std::string kind;     // "box" or "dialog"
  std::u16string title;
  std::u16string text;  // a box's text; a dialog's filter
  RECT rect{};          // screen pixels
  std::vector<LiveButton> buttons;
  uint64_t openedMs = 0;
};

// The innermost box or dialog waiting for the live user, or none.
std::optional<LiveBox> liveBox();
// The live user answers the innermost box: "yes", "no", "cancel" or "ok"
// (a dialog takes "ok" with a device path to pick, or "cancel"). False
// when no box waits or the answer is not one of its buttons.
bool answerLiveBox(const std::string& answer, const std::u16string& pick = u"");
// The answer of the innermost live box under a tap at screen (x, y), or "".
std::string liveBoxButtonAt(int x, int y);

}  // namespace dev

#endif
