// Thread names, the definition thread's stack reservation and the Win32
// thread start failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/platform/platform_thread.hpp"

namespace veloria::host {
namespace {

using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// The description Windows keeps for the calling thread ("" when none).
std::wstring os_thread_description() {
    auto get = reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get == nullptr) return L"<no GetThreadDescription>";
    PWSTR text = nullptr;
    if (FAILED(get(GetCurrentThread(), &text)) || text == nullptr) return L"";
    std::wstring copy(text);
    LocalFree(text);
    return copy;
}

bool running_under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(ThreadServices, NamesTheCallingThreadForTheSystemAndForReports) {
    set_current_thread_name("main");
    EXPECT_EQ(os_thread_description(), L"main");
    EXPECT_EQ(current_thread_name(), "main");
    EXPECT_EQ(current_thread_id(), GetCurrentThreadId());
}

TEST(ThreadServices, DefinitionThreadHasANamedEightMebibyteReservation) {
    constexpr std::size_t kReservation = 8 * 1024 * 1024;
    std::wstring description;
    std::string name;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    DWORD low_state = 0;
    DWORD id = 0;
    auto ran = run_on_thread_with_stack(kReservation, "veloria-definition-builder", [&] {
        description = os_thread_description();
        name = current_thread_name();
        id = GetCurrentThreadId();
        GetCurrentThreadStackLimits(&low, &high);
        MEMORY_BASIC_INFORMATION region{};
        VirtualQuery(reinterpret_cast<void*>(low), &region, sizeof region);
        low_state = region.State;
    });
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    EXPECT_EQ(description, L"veloria-definition-builder");
    EXPECT_EQ(name, "veloria-definition-builder");
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(high - low, kReservation);
    // Reserved, not committed: the far end of the stack holds no memory yet.
    // Wine commits every thread stack whole (Linux backs it lazily), so there
    // the two cannot be told apart.
    if (!running_under_wine()) {
        EXPECT_EQ(low_state, static_cast<DWORD>(MEM_RESERVE));
    }
}

TEST(ThreadServices, UnstartableThreadReportsTheSystemError) {
    bool ran = false;
    // More address space than a process has.
    auto result = run_on_thread_with_stack(std::size_t{1} << 62, "too-big", [&] { ran = true; });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message.rfind("os error ", 0), 0u) << result.error().message;
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace veloria::host
