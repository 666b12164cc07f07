// loaded_library.cpp - dlopen and dlsym, and their failures in words.
#include "files/loaded_library.h"

#include <dlfcn.h>

namespace sim {

namespace {

std::string installText(const LibraryFile& library) {
  return std::string("install Debian's package ") + library.package + " (apt-get install " + library.package + ")";
}

}  // namespace

LoadedLibrary::LoadedLibrary(const LibraryFile& library) : library_(library) {
  // RTLD_NOW resolves the library's own needs here, so a missing one shows up as a load failure
  // and not at a later call.
  handle_ = dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    problem_ = std::string(library.name) + " cannot be loaded (" + (why ? why : library.file) + "): " + installText(library);
  }
}

void* LoadedLibrary::lookUp(const char* symbol) {
  // After a failed load problem_ already holds the reason, which is left as it is. Below, the
  // first missing call is likewise the one reported.
  if (!handle_) return nullptr;
  void* found = dlsym(handle_, symbol);
  if (!found && problem_.empty())
    problem_ = std::string(library_.name) + " (" + library_.file + ") lacks the call " + symbol +
               " this runner makes: " + installText(library_);
  return found;
}

}  // namespace sim
