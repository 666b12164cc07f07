// gpsbabel_test.cpp - the converter run through its runner: output handed
// over from a file and from a descriptor, the program's own words in a
// failure, and a missing program named with its package.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "device_fixture.h"
#include "files/gpsbabel.h"

namespace {

const char* NMEA =
    "$GPRMC,013000,A,3539.540,N,13942.168,E,0.0,0.0,181209,,*13\n"
    "$GPRMC,013001,A,3539.541,N,13942.169,E,0.0,0.0,181209,,*12\n";

TEST(Gpsbabel, convertsAFileOrADescriptor) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "-drive.nmea") << NMEA;
  // A name starting with '-' is still the file, not an option.
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string fromFile;
  try {
    fromFile = sim::gpsbabelOutput({{"-t"}, "nmea", "-drive.nmea", std::nullopt, "gpx", {}}, 1 << 20);
  } catch (...) {
    std::filesystem::current_path(cwd);
    throw;
  }
  std::filesystem::current_path(cwd);
  EXPECT_NE(fromFile.find("<trkpt lat=\"35.659000000\" lon=\"139.702800000\">"), std::string::npos) << fromFile;
  EXPECT_NE(fromFile.find("2009-12-18T01:30:01Z"), std::string::npos);

  int fd = ::memfd_create("nmea", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, NMEA, std::strlen(NMEA)), static_cast<ssize_t>(std::strlen(NMEA)));
  ::lseek(fd, 0, SEEK_SET);
  std::string fromFd = sim::gpsbabelOutput({{"-t"}, "nmea", "drive.nmea", fd, "gpx", {}}, 1 << 20);
  ::close(fd);
  // The same conversion (past the header's time of writing).
  EXPECT_EQ(fromFd.substr(fromFd.find("<trk>")), fromFile.substr(fromFile.find("<trk>")));

  EXPECT_THROW(sim::gpsbabelOutput({{"-t"}, "nmea", dir.path() / "-drive.nmea", std::nullopt, "gpx", {}}, 10),
               sim::GpsbabelError);
}

TEST(Gpsbabel, failuresCarryTheProgramsWordsOrNameThePackage) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "bad.fit", std::ios::binary) << std::string("\x0e\x10\x00\x00junk that is no FIT", 22);
  try {
    sim::gpsbabelOutput({{}, "garmin_fit", dir.path() / "bad.fit", std::nullopt, "gpx", {}}, 1 << 20);
    FAIL() << "a broken FIT file converted";
  } catch (const sim::GpsbabelError& e) {
    std::string text = e.what();
    EXPECT_EQ(text.rfind("gpsbabel could not read it as garmin_fit: ", 0), 0u) << text;
    EXPECT_NE(text.find("fit:"), std::string::npos) << text;  // the program's own words
  }

  const char* path = std::getenv("PATH");
  std::string saved = path ? path : "";
  ::setenv("PATH", dir.path().c_str(), 1);
  EXPECT_FALSE(sim::gpsbabelInstalled());
  std::string text;
  try {
    sim::gpsbabelOutput({{}, "nmea", dir.path() / "bad.fit", std::nullopt, "gpx", {}}, 1 << 20);
  } catch (const sim::GpsbabelError& e) {
    text = e.what();
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_NE(text.find("not installed"), std::string::npos) << text;
  EXPECT_NE(text.find("Debian package gpsbabel"), std::string::npos) << text;
  EXPECT_TRUE(sim::gpsbabelInstalled());
}

}  // namespace
