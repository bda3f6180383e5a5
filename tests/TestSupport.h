#ifndef QUENDRAL_TEST_SUPPORT_H
#define QUENDRAL_TEST_SUPPORT_H

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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
// Whether this kernel takes advice to back fresh memory with huge pages.
bool CanAskForHugePages();
// The bytes of this process's mappings asked for on huge pages ("hg" among their flags), and
// whether the one holding address is among them.
uint64_t HugePageBytes(const void* address = nullptr, bool* holdsAddress = nullptr);

// A FIFO made at the path, removed again at the end. An open that waits for a writer on it
// would wait for ever; so while it lives, a thread opens it for writing whenever a reader has
// it open, which lets such an open return, and WasOpened tells that it happened.
class CFifo
{
public:
    explicit CFifo(const std::string& path);
    ~CFifo();
    bool Made() const { return m_Made; }
    bool WasOpened() const { return m_Opened; }

private:
    CFifo(const CFifo&) = delete;
    CFifo& operator=(const CFifo&) = delete;

    std::string m_Path;
    bool m_Made;
    std::atomic<bool> m_Opened;
    std::atomic<bool> m_Stop;
    std::thread m_Watch;
};
}

#endif
