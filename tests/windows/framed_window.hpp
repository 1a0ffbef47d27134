// What the Win32 window tests share: a framed game window's plan and a short
// pump of the thread's messages.
#pragma once

#include <windows.h>

#include "host/backend.hpp"

namespace veloria::host::win32::testing {

inline void pump() {
    MSG message;
    for (int i = 0; i < 3; ++i) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

inline WindowPlan framed_plan(decltype(WindowPlan::inner_size) inner_size) {
    WindowPlan plan;
    plan.label = "main";
    plan.url = "https://veloria.example/hra/hra.html";
    plan.title = "Veloria Ascent";
    plan.inner_size = inner_size;
    plan.centred = true;
    plan.fullscreen = false;
    plan.decorations = true;
    return plan;
}

}  // namespace veloria::host::win32::testing
