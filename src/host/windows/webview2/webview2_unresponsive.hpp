// A page whose renderer stops answering: the runtime reports it again every
// few seconds while a script keeps it busy. A short spell is waited through;
// a longer one is put to the player, who may wait on or reload.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>

namespace veloria::host::wv2 {

enum class UnresponsiveChoice { Wait, Reload };

struct UnresponsivePolicy {
    // How long a renderer may stay busy before the player is asked.
    std::chrono::milliseconds patience{10000};
    // Asks the player; runs a modal loop. Empty: the native dialog.
    std::function<UnresponsiveChoice(HWND owner)> ask;
};

// The native dialog: "Wait" or "Reload", owned by the game window.
UnresponsiveChoice ask_about_unresponsive_page(HWND owner);

// Follows one busy spell from the reports of an unresponsive renderer.
class BusySpell {
public:
    using Clock = std::chrono::steady_clock;

    // A report at `now`. True when the player should be asked now.
    bool report(Clock::time_point now, std::chrono::milliseconds patience);
    // The player chose to wait: another full spell before asking again.
    void waited(Clock::time_point now) { since_ = now; asking_ = false; }
    // The page is gone or answered again.
    void end() { since_.reset(); asking_ = false; }

private:
    std::optional<Clock::time_point> since_;
    Clock::time_point last_{};
    bool asking_ = false;
};

}  // namespace veloria::host::wv2
