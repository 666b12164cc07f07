// device_side_test.cpp - the conformance tables on the simulated device:
// each case runs as a native program, conform.exe, on a fresh device with a
// 24-bit screen (as the Wine tier's display), its peer is a program of the
// device, and the scripted user answers its boxes. The documentation's list
// of differences must be the marks' own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "conformance.h"
#include "device_fixture.h"
#include "kernel/processes.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "user/modal.h"

namespace conf {

namespace {
// Runs each case inside a program of the device and brings its result back to the test. The test
// stores the case in g_case and starts conform.exe; conformEntry runs it and leaves the report in
// g_outcome, which the test reads afterwards. While it runs, a case can call the functions here to
// queue the user's answers, fill the registry and start the peer. A separate test holds the
// documentation to the marks.
HINSTANCE g_instance = nullptr;
const Case* g_case = nullptr;
Outcome g_outcome;

int WINAPI conformEntry(HINSTANCE inst, HINSTANCE, LPWSTR, int) {
  g_instance = inst;
  g_outcome = runCase(*g_case);
  // Gives 0 even when checks failed: the verdict travels in g_outcome.
  return 0;
}
}  // namespace

bool onDevice() { return true; }
HINSTANCE instance() { return g_instance; }

void answerNextBox(int button, DWORD afterMs) {
  dev::Answer a;
  a.answer = button == IDYES ? "yes" : button == IDNO ? "no" : button == IDCANCEL ? "cancel" : "ok";
  a.afterMs = afterMs;
  dev::addAnswer(a);
}

void answerNextDialog(const WCHAR* pick, DWORD afterMs) {
  dev::Answer a;
  a.dialog = "open";
  if (pick)
    a.pick = pick;
  else
    a.cancel = true;
  a.afterMs = afterMs;
  dev::addAnswer(a);
}

void makeRegistryKey() {
  const std::u16string key = u"Software\\VtaConform";
  dev::registrySetDword(HKEY_CURRENT_USER, key, u"Dw", 0x12345678);
  dev::registrySetString(HKEY_CURRENT_USER, key, u"Sz", u"ab");
  dev::registrySetBinary(HKEY_CURRENT_USER, key, u"Bin", {1, 2, 3});
}

HWND startPeer() {
  // The file supplies the name; what runs is the peer program matched by conpeer.exe, which the
  // test must have installed before a case calls this.
  dev::writeDeviceFile(u"\\Windows\\conpeer.exe", "MZ");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u"\\Windows\\conpeer.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  // Looked for once, without waiting, so the peer's start function must have made the window by
  // the time CreateProcessW returns.
  return FindWindowW(PEER_CLASS, nullptr);
}

}  // namespace conf

namespace {

class Conformance : public testsupport::DeviceFixture, public ::testing::WithParamInterface<const conf::Case*> {
 protected:
  void SetUp() override { makeDevice(240, 320, 24); }
};

TEST_P(Conformance, AgreesWithTheTableOrDiffersAsMarked) {
  dev::Program peer;
  peer.name = "conformance peer";
  peer.matches = [](const std::u16string& f) { return dev::sameName(f, u"conpeer.exe"); };
  peer.start = [](dev::Process&) { conf::makePeerWindow(); };
  dev::installProgram(peer);
  dev::Program program;
  program.name = "conform";
  program.matches = [](const std::u16string& f) { return dev::sameName(f, u"conform.exe"); };
  program.entry = conf::conformEntry;
  dev::installProgram(program);
  dev::writeDeviceFile(u"\\Windows\\conform.exe", "MZ");
  conf::g_case = GetParam();
  // Stops here on any other exit code, because g_outcome could still hold the report of an earlier
  // case.
  ASSERT_EQ(dev::runProgram(u"\\Windows\\conform.exe"), 0);
  std::string report;
  for (const std::string& line : conf::g_outcome.lines) report += line + "\n";
  EXPECT_TRUE(conf::g_outcome.passed) << report;
}

std::vector<const conf::Case*> allCases() {
  std::vector<const conf::Case*> out;
  for (size_t i = 0; i < conf::CASE_COUNT; ++i) out.push_back(&conf::CASES[i]);
  return out;
}

// The case's name becomes part of the test's name, so googletest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, Conformance, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<const conf::Case*>& info) { return info.param->name; });

TEST(ConformanceMarks, TheDocumentationListsEveryMarkAsItStands) {
  for (const char* doc : {"docs/device.md", "docs/wine.md"}) {
    std::ifstream in(std::string(VTA_SOURCE_DIR) + "/" + doc);
    std::stringstream text;
    text << in.rdbuf();
    // The list must stand as one unbroken block in table order. A document that cannot be opened
    // reads as empty text, which fails as long as there is a mark to list.
    EXPECT_NE(text.str().find(conf::knownDifferencesList()), std::string::npos)
        << doc << " must hold the list of known differences as the marks give it:\n"
        << conf::knownDifferencesList();
  }
}

}  // namespace
