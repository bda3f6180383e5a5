/*
 * Tests LoadLibraryA and GetProcAddress. One load uses the full path given by QUENDRAL_TEST_MODULE
 * and the other a bare name from the current directory. The second test copies the module's bytes
 * under a new mixed-case name and loads it by a differently cased name.
 */
#include <windows.h>
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Kernel32Module, LoadsByPathAndFindsExports)
{
    HMODULE module = LoadLibraryA(QUENDRAL_TEST_MODULE);
    ASSERT_TRUE(module);
    FARPROC answer = GetProcAddress(module, "TestModuleAnswer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer(), 42);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    // A missing export returns null and sets ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));

    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("/nonexistent/none.fx"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A null name asks for the running program's own module.
    EXPECT_TRUE(GetModuleHandleA(nullptr));
}

TEST(Kernel32Module, BareNameFindsTheModuleInTheCurrentDirectoryIgnoringCase)
{
    std::vector<unsigned char> data;
    ASSERT_TRUE(TestSupport::ReadFile(QUENDRAL_TEST_MODULE, data));
    std::string dir = TestSupport::TempDir();
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/Effect.FX", data.data(), data.size()));
    char previous[1024];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(previous), previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    HMODULE module = LoadLibraryA("effect.fx");
    // The directory is restored before the ASSERT below, so an early return cannot leave it
    // changed for later tests.
    SetCurrentDirectoryA(previous);
    ASSERT_TRUE(module);
    FARPROC calls = GetProcAddress(module, "TestModuleCalls");
    ASSERT_TRUE(calls);
    // TestModuleCalls in this freshly loaded copy is expected to return 1.
    EXPECT_EQ(calls(), 1);
    EXPECT_TRUE(FreeLibrary(module));
}
