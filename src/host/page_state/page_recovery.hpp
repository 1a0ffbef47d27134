// What a window does when its page cannot be shown: the renderer died, or the
// page could not be loaded at all. Engines report; this decides.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/backend.hpp"

namespace veloria::host {

struct RecoveryStep {
    enum class Kind { Nothing, Reload, ShowPage };
    Kind kind = Kind::Nothing;
    // For ShowPage: the built-in page, and the URL it stands in for (the one
    // its reload button and timer go back to).
    std::string html;
    std::string url;
};

class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;
    // A renderer that dies again this soon after a reload is not reloaded
    // again: the page itself is probably what kills it.
    static constexpr std::chrono::seconds kCrashWindow{30};
    // How often the unreachable page tries again on its own.
    static constexpr int kRetrySeconds = 10;

    // `start_url`: the page the window was created for; it stands in when
    // the engine cannot say which page died.
    explicit PageRecovery(std::string start_url);

    RecoveryStep renderer_gone(std::string_view page_url, Clock::time_point now);
    RecoveryStep load_failed(std::string_view url, LoadFailure failure) const;

private:
    std::string page_to_retry(std::string_view url) const;

    std::string start_url_;
    std::optional<Clock::time_point> last_crash_;
};

// The built-in page in one of its variants ("crashed", "unreachable",
// "insecure"), pointing back at `url`; `retry_seconds` 0 means no timer.
std::string recovery_page(std::string_view variant, std::string_view url, int retry_seconds);

}  // namespace veloria::host
