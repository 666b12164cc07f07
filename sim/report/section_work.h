// section_work.h - a part of the report page made while the parts before
// it are written. Where the replay may use threads, it is written on a
// thread of its own into a text, which goes to the page in its turn; where
// it keeps to one thread, it is written straight to the page in its turn.
// Either way the page's bytes are the same.
#ifndef VTALARM_SIM_REPORT_SECTION_WORK_H
#define VTALARM_SIM_REPORT_SECTION_WORK_H

#include <functional>
#include <future>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

namespace sim {

class SectionWork {
 public:
  using Writer = std::function<void(std::ostream&)>;
  SectionWork(bool apart, Writer write) : write_(std::move(write)) {
    if (apart)
      text_ = std::async(std::launch::async, [this] {
        std::ostringstream text;
        write_(text);
        return std::move(text).str();
      });
  }
  SectionWork(const SectionWork&) = delete;
  SectionWork& operator=(const SectionWork&) = delete;
  // Its turn: waits for its text, or writes it now.
  void writeTo(std::ostream& out) {
    if (text_.valid()) out << text_.get();
    else write_(out);
  }

 private:
  Writer write_;
  std::future<std::string> text_;
};

}  // namespace sim

#endif
