// loaded_library.h - a shared library loaded at run time, when a command
// first needs it, instead of with the runner: libraries that bring many
// others (libzip its cryptography, libgps D-Bus and systemd) would cost
// every command their loading. Each library is loaded once for the
// process's life, on whichever thread asks first; a missing library or
// call is a message naming the library and the Debian package that has it.
#ifndef VTALARM_SIM_FILES_LOADED_LIBRARY_H
#define VTALARM_SIM_FILES_LOADED_LIBRARY_H

#include <string>

namespace sim {

// Which library: its file (a path or a shared object's name, as the
// build found it), its name in messages, and the Debian package.
struct LibraryFile {
  const char* file;
  const char* name;     // "libzip"
  const char* package;  // "libzip4"
};

class LoadedLibrary {
 public:
  // Opens the library (RTLD_NOW | RTLD_LOCAL); the handle is never closed.
  explicit LoadedLibrary(const LibraryFile& library);
  // Sets call to the library's function of that name; a missing one
  // makes the library unusable (problem() says which).
  template <class F>
  void take(F& call, const char* symbol) {
    call = reinterpret_cast<F>(lookUp(symbol));
  }
  bool usable() const { return problem_.empty(); }
  // Why the library cannot be used: "libzip cannot be loaded (WHY):
  // install Debian's package libzip4", "... lacks the call zip_open".
  const std::string& problem() const { return problem_; }

 private:
  void* lookUp(const char* symbol);

  LibraryFile library_;
  void* handle_ = nullptr;
  std::string problem_;
};

// The calls of a library, loaded the first time they are asked for and
// kept (thread-safe). Calls has `static constexpr LibraryFile LIBRARY`,
// `void take(LoadedLibrary&)` that takes each call, and a std::string
// `problem`, left empty when every call was found.
template <class Calls>
const Calls& loadedCalls() {
  static const Calls calls = [] {
    Calls c;
    LoadedLibrary library(Calls::LIBRARY);
    if (library.usable()) c.take(library);
    if (!library.usable()) {
      c = Calls{};
      c.problem = library.problem();
    }
    return c;
  }();
  return calls;
}

}  // namespace sim

#endif
