// device_fixture.h - a fresh simulated device on a temporary root folder for
// each test, and a way to run test code as a native program on it.
#ifndef VTALARM_TESTS_SUPPORT_DEVICE_FIXTURE_H
#define VTALARM_TESTS_SUPPORT_DEVICE_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/device.h"

namespace testsupport {

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class DeviceFixture : public ::testing::Test {
 protected:
  DeviceFixture() = default;
  // Builds the device; tests that need another screen call it again with
  // other sizes (or a 24-bit depth) before anything else.
  void makeDevice(int width = 240, int height = 320, int depth = 16);
  void SetUp() override { makeDevice(); }
  void TearDown() override;

  dev::Device& d() { return *device_; }
  const std::filesystem::path& root() const { return root_->path(); }

  // Runs body as the entry of a native program "\Windows\test<N>.exe" and
  // gives its result; DeviceHalt propagates.
  int runNative(std::function<int()> body, const std::u16string& name = u"");
  // Events of one name, in order.
  std::vector<dev::Json> eventsNamed(const std::string& name) const;

 private:
  std::unique_ptr<TempDir> root_;
  std::unique_ptr<dev::Device> device_;
  int programs_ = 0;
};

}  // namespace testsupport

#endif
