/*
 * Decides what follows when a page's renderer dies or its load fails, and builds the page shown in
 * its place. A first crash asks for a reload, and another one soon after for the recovery page,
 * which carries the address to retry. Only the time of the last crash is kept between calls.
 */
#include "host/page_state/page_recovery.hpp"

#include <nlohmann/json.hpp>

#include "host/rules/script_json.hpp"
#include "url/url.hpp"

namespace veloria::host {
namespace pages {
std::string_view recovery_page_template();
}  // namespace pages

namespace {

// Valid script even before the data goes in: a comment and then null, both replaced together.
constexpr std::string_view kDataMark = "/*veloria:page-data*/null";

bool is_web_url(std::string_view text) {
    auto parsed = url::parse(text);
    return parsed && (parsed->scheme == "https" || parsed->scheme == "http");
}

}  // namespace

PageRecovery::PageRecovery(std::string start_url) : start_url_(std::move(start_url)) {}

std::string PageRecovery::page_to_retry(std::string_view url) const {
    // The engine may report the built-in page's own address (or none): the
    // player wants the game back, not that page.
    return is_web_url(url) ? std::string(url) : start_url_;
}

RecoveryStep PageRecovery::renderer_gone(std::string_view page_url, Clock::time_point now) {
    // The gap is measured from the crash before, not from the first one, so a run of crashes each
    // closer than the window keeps getting the recovery page.
    const bool again_soon = last_crash_ && now - *last_crash_ < kCrashWindow;
    last_crash_ = now;
    if (!again_soon) return {RecoveryStep::Kind::Reload, {}, {}};
    const std::string target = page_to_retry(page_url);
    return {RecoveryStep::Kind::ShowPage, recovery_page("crashed", target, 0), target};
}

RecoveryStep PageRecovery::load_failed(std::string_view url, LoadFailure failure) const {
    // Other failures return a default step and build no page.
    if (failure != LoadFailure::Unreachable && failure != LoadFailure::Insecure) return {};
    const std::string target = page_to_retry(url);
    const bool insecure = failure == LoadFailure::Insecure;
    return {RecoveryStep::Kind::ShowPage,
            recovery_page(insecure ? "insecure" : "unreachable", target, kRetrySeconds), target};
}

std::string recovery_page(std::string_view variant, std::string_view url, int retry_seconds) {
    std::string host;
    // An address that doesn't parse leaves the host empty, and the page is still built.
    if (auto parsed = url::parse(url)) host = parsed->hostname();
    const nlohmann::json data = {{"variant", variant},
                                 {"url", url},
                                 {"host", host},
                                 {"retrySeconds", retry_seconds}};
    std::string page(pages::recovery_page_template());
    if (const auto at = page.find(kDataMark); at != std::string::npos) {
        page.replace(at, kDataMark.size(), script_json(data));
    }
    return page;
}

}  // namespace veloria::host
