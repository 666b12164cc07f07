// section_work.cpp - a part of the report made on a thread of its own into
// an unnamed temporary file, and copied into the page in its turn.
#include "report/section_work.h"

#include <array>
#include <cstring>
#include <streambuf>
#include <utility>

namespace sim {

namespace {

// An output stream's buffer over a C file, a block at a time.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file) : file_(file) { setp(block_.data(), block_.data() + block_.size()); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= epptr() - pptr()) {
      std::memcpy(pptr(), s, static_cast<size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (sync() != 0) return 0;
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file_));
  }
  int sync() override {
    size_t n = static_cast<size_t>(pptr() - pbase());
    setp(block_.data(), block_.data() + block_.size());
    return n == 0 || std::fwrite(block_.data(), 1, n, file_) == n ? 0 : -1;
  }

 private:
  std::FILE* file_;
  std::array<char, 1 << 16> block_;
};

}  // namespace

SectionWork::SectionWork(bool apart, Writer write) : write_(std::move(write)) {
  if (!apart || !(file_ = std::tmpfile())) return;
  written_ = std::async(std::launch::async, [this] {
    FileBuffer buffer(file_);
    std::ostream text(&buffer);
    write_(text);
    text.flush();
    return text.good() && std::fflush(file_) == 0;
  });
}

SectionWork::~SectionWork() {
  if (written_.valid()) written_.wait();
  if (file_) std::fclose(file_);
}

void SectionWork::writeTo(std::ostream& out) {
  if (!written_.valid()) {
    write_(out);
    return;
  }
  if (!written_.get() || std::fseek(file_, 0, SEEK_SET) != 0) {
    out.setstate(std::ios::badbit);
    return;
  }
  std::array<char, 1 << 16> block;
  for (size_t n; (n = std::fread(block.data(), 1, block.size(), file_)) > 0;)
    out.write(block.data(), static_cast<std::streamsize>(n));
  if (std::ferror(file_)) out.setstate(std::ios::badbit);
}

}  // namespace sim
