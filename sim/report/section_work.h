// section_work.h - a part of the report page made while the parts before
// it are written. Where the replay may use threads, it is written on a
// thread of its own into an unnamed temporary file, whose bytes go to the
// page in their turn; where it keeps to one thread, or no temporary file
// can be made, it is written straight to the page in its turn. Either way
// the page's bytes are the same, and a long drive's parts wait on disk,
// not in memory (a 10-hour drive's alert table alone is some megabytes).
#ifndef VTALARM_SIM_REPORT_SECTION_WORK_H
#define VTALARM_SIM_REPORT_SECTION_WORK_H

#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>

namespace sim {

class SectionWork {
 public:
  using Writer = std::function<void(std::ostream&)>;
  SectionWork(bool apart, Writer write);
  ~SectionWork();
  SectionWork(const SectionWork&) = delete;
  SectionWork& operator=(const SectionWork&) = delete;
  // Its turn: waits for its bytes and copies them, or writes it now. A
  // temporary file that failed while it was written leaves the page
  // failed (its stream's bad bit), as a full disk would.
  void writeTo(std::ostream& out);

 private:
  Writer write_;
  std::FILE* file_ = nullptr;
  std::future<bool> written_;  // whether every byte reached the file
};

}  // namespace sim

#endif
