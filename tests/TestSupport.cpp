#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
std::string TempDir()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::string root = std::string(QUENDRAL_BINARY_DIR) + "/test-tmp";
    mkdir(root.c_str(), 0755);
    std::string dir = root + "/" + name + "." + std::to_string(getpid());
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        return dir;
    mkdir(dir.c_str(), 0755);
    return dir;
}

std::string TestDataDir()
{
    struct stat st;
    if (stat(QUENDRAL_TESTDATA_DIR, &st) == 0 && S_ISDIR(st.st_mode))
        return QUENDRAL_TESTDATA_DIR;
    return std::string();
}

std::string SourceDir()
{
    return QUENDRAL_SOURCE_DIR;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& data)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    data.clear();
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

void HoldPointer()
{
    static bool held = false;
    if (held)
        return;
    int lock = open((std::string(QUENDRAL_BINARY_DIR) + "/pointer.lock").c_str(), O_RDWR | O_CREAT, 0644);
    // Kept open: the lock ends with the program.
    held = lock >= 0 && flock(lock, LOCK_EX) == 0;
}

bool CanAskForHugePages()
{
    const size_t bytes = 4u << 20;
    void* probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    bool huge = madvise(probe, bytes, MADV_HUGEPAGE) == 0;
    munmap(probe, bytes);
    return huge;
}

uint64_t HugePageBytes(const void* address, bool* holdsAddress)
{
    FILE* maps = fopen("/proc/self/smaps", "r");
    if (maps == nullptr)
        return 0;
    uint64_t total = 0;
    uintptr_t start = 0, end = 0;
    char line[1024];
    while (fgets(line, sizeof line, maps) != nullptr)
    {
        unsigned long long from = 0, to = 0;
        if (sscanf(line, "%llx-%llx ", &from, &to) == 2)
        {
            start = static_cast<uintptr_t>(from);
            end = static_cast<uintptr_t>(to);
        }
        else if (strncmp(line, "VmFlags:", 8) == 0 && strstr(line, " hg") != nullptr)
        {
            total += end - start;
            uintptr_t at = reinterpret_cast<uintptr_t>(address);
            if (holdsAddress != nullptr && address != nullptr && at >= start && at < end)
                *holdsAddress = true;
        }
    }
    fclose(maps);
    return total;
}

CFifo::CFifo(const std::string& path) : m_Path(path), m_Made(false), m_Opened(false), m_Stop(false)
{
    m_Made = mkfifo(path.c_str(), 0600) == 0;
    if (!m_Made)
        return;
    m_Watch = std::thread([this] {
        while (!m_Stop)
        {
            // Without a reader this fails at once (ENXIO); with one it ends the reader's wait,
            // and closing at once gives the reader the end of the data.
            int fd = open(m_Path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                m_Opened = true;
                close(fd);
            }
            usleep(10000);
        }
    });
}

CFifo::~CFifo()
{
    m_Stop = true;
    if (m_Watch.joinable())
        m_Watch.join();
    if (m_Made)
        remove(m_Path.c_str());
}
}

// The leak checker reads the project's suppressions even when a runner passes no LSAN_OPTIONS.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "suppressions=" QUENDRAL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

// The libraries of the system that a test loads (the GL driver, Mesa's GLX, SDL's back ends)
// stay loaded until the exit-time leak scan: it names a leak's frames, and matches them to the
// suppressions, only in libraries still mapped. Modules of this build still unload, as their
// tests expect. Every library that calls dlclose reaches this one (it is exported).
namespace
{
bool OfThisBuild(const char* path)
{
    const char* roots[] = {QUENDRAL_BINARY_DIR "/", QUENDRAL_SOURCE_DIR "/"};
    for (const char* root : roots)
        if (strncmp(path, root, strlen(root)) == 0)
            return true;
    return false;
}
}

extern "C" __attribute__((visibility("default"), used)) int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    struct link_map* map = nullptr;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0] == '/' &&
        !OfThisBuild(map->l_name))
        dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return next(handle);
}
