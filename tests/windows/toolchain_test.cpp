#include <gtest/gtest.h>
#include <windows.h>

// The cross-built test runner works under the emulator and sees a Windows API.
TEST(Toolchain, RunsAsWindowsProcess) {
    EXPECT_NE(GetCurrentProcessId(), 0u);
    EXPECT_EQ(sizeof(void*), 8u);
}
