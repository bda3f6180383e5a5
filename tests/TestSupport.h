#ifndef QUENDRAL_TEST_SUPPORT_H
#define QUENDRAL_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace TestSupport
{
// A fresh empty directory under the build folder for this test.
std::string TempDir();
// The shared third-party test files; empty when the folder is absent (tests then skip).
std::string TestDataDir();
// The repository root, for the bundled assets.
std::string SourceDir();
bool ReadFile(const std::string& path, std::vector<unsigned char>& data);
bool WriteFile(const std::string& path, const void* data, size_t size);
// Takes the lock on the display's one pointer for the rest of this test program: every test
// that moves the pointer or presses its buttons calls it first, so parallel test programs on
// one X server never move it under each other.
void HoldPointer();
}

#endif
