// loaded_library_test.cpp - a library loaded at run time: its calls taken,
// and the messages when the library or one of its calls is missing.
#include <gtest/gtest.h>

#include <cmath>

#include "files/loaded_library.h"

namespace {

// Loads the C maths library through sim::LoadedLibrary and checks both a call that works and the
// messages when something is missing. sim::loadedCalls takes this struct as its template argument,
// which supplies the library's names, a place for the function pointer and the problem text.
struct MathCalls {
  static constexpr sim::LibraryFile LIBRARY{"libm.so.6", "libm", "libc6"};
  double (*cosine)(double) = nullptr;
  std::string problem;
  void take(sim::LoadedLibrary& lib) { lib.take(cosine, "cos"); }
};

TEST(LoadedLibraryTest, CallsTakenOnceAndKept) {
  const MathCalls& calls = sim::loadedCalls<MathCalls>();
  ASSERT_EQ(calls.problem, "");
  ASSERT_NE(calls.cosine, nullptr);
  EXPECT_EQ(calls.cosine(0), 1.0);
  // The same address twice shows that later callers share one object.
  EXPECT_EQ(&sim::loadedCalls<MathCalls>(), &calls);
}

TEST(LoadedLibraryTest, MissingLibraryOrCallNamesItAndItsPackage) {
  struct Case {
    sim::LibraryFile library;
    const char* symbol;
    std::vector<std::string> said;
  } cases[] = {
      {{"libvta-absent.so.7", "libabsent", "libabsent7"}, "absent_open",
       {"libabsent cannot be loaded (", "libvta-absent.so.7", "install Debian's package libabsent7"}},
      {{"libm.so.6", "libm", "libc6"}, "vta_no_such_call",
       {"libm (libm.so.6) lacks the call vta_no_such_call", "install Debian's package libc6"}},
  };
  // The first row fails at loading, the second only at the symbol lookup; take is called either
  // way and must leave the pointer null.
  for (const Case& c : cases) {
    sim::LoadedLibrary lib(c.library);
    void (*call)() = nullptr;
    lib.take(call, c.symbol);
    EXPECT_EQ(call, nullptr);
    EXPECT_FALSE(lib.usable());
    for (const std::string& part : c.said) EXPECT_NE(lib.problem().find(part), std::string::npos) << lib.problem();
  }
}

}  // namespace
