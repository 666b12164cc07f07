// test_files.h - a test's own files on the host: written whole (their
// folders made) and read back whole.
#ifndef VTALARM_TESTS_SUPPORT_TEST_FILES_H
#define VTALARM_TESTS_SUPPORT_TEST_FILES_H

#include <filesystem>
#include <string>

namespace testsupport {

void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The file's bytes, "" when it cannot be read.
std::string readFile(const std::filesystem::path& file);

}  // namespace testsupport

#endif
