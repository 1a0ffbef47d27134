// In-process soak: N bridge calls (default 100,000) through the core on the
// headless backend, a mix of the two transports, listeners that come and go,
// emits, window queries answered from the pool, channel data and page
// changes. Prints the process's resident memory at 10% and at the end; run
// under the asan preset, LeakSanitizer then reports anything left behind.
//
//     bridge_soak [calls]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "definition/app_definition.hpp"
#include "definition/game_site.hpp"
#include "headless_backend.hpp"
#include "host/app_builder.hpp"
#include "host/application.hpp"
#include "host/bridge/z85.hpp"
#include "host/core/application_core.hpp"
#include "url/url.hpp"

namespace {

using namespace veloria;
using namespace veloria::host;

// Runs a fixed cycle of eight kinds of call against one in-process application and counts those
// not answered as expected. main hands Soak::call a rising index, which picks the kind of call and
// also gives channel calls their callback ids. The index must rise one by one, because the listen
// call stores an id that the unlisten call two steps later needs. Resident memory is read from
// /proc/self/status at a tenth of the calls and again after the last, so growth between the two
// shows up. A single unexpected answer makes the exit status 1.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // For a line such as "VmRSS:    5124 kB", strtol starts after the six-character name,
        // skips the blanks and stops at the unit, giving 5124.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    // Reached when the file can't be opened or has no such line; -1 can't be mistaken for a size.
    return -1;
}

class Soak {
public:
    Soak() {
        const std::vector<std::uint8_t> bytes(16, 7);
        key_ = z85_encode(bytes).value();
        core_ = std::make_shared<ApplicationCore>(backend_, key_, std::move(definition::build_app_definition({}).value()));
        if (!assemble_core(*core_)) std::abort();
        app_ = std::make_unique<Application>(core_);
        WindowRequest request;
        request.label = "main";
        request.url = url::parse(definition::game_page_url()).value();
        if (!app_->create_window(std::move(request))) std::abort();
    }

    // One call of the mix; false if it was not answered as expected.
    bool call(std::uint64_t i) {
        const std::string origin = "https://" + std::string(definition::game_host());
        // The index starts at 1, so a cycle begins with case 1 and ends with case 0. The default
        // 100,000 calls run each case 12,500 times.
        switch (i % 8) {
            case 0: return http("plugin:app|version", "{}", origin) == 200;
            case 1: return channel("plugin:app|name", nlohmann::json::object(), i);
            case 2: {
                // The answer is the new listener's id, kept for case 4. The emit in case 3 falls
                // between the two, while the listener is still registered.
                const auto id = http_value("plugin:event|listen",
                                           R"({"event":"soak","target":{"kind":"Any"},"handler":5})", origin);
                if (!id) return false;
                listener_ = *id;
                return true;
            }
            case 3: return http("plugin:event|emit", R"({"event":"soak","payload":{"n":[1,2,3]}})", origin) == 200;
            case 4: return http("plugin:event|unlisten",
                                R"({"event":"soak","eventId":)" + std::to_string(listener_) + "}", origin) == 200;
            case 5: return channel("plugin:window|is_fullscreen", {{"label", "main"}}, i);
            case 6: {
                // The data is stored and fetched within one call of the mix, so this case leans on
                // no state from earlier ones. A failed store counts as a failed call.
                auto id = core_->store_channel_data("main", std::vector<std::uint8_t>(256, 1));
                return id && http("plugin:channel|fetch", nlohmann::json{{"id", *id}}.dump(), origin) == 200;
            }
            // Takes the one remainder left, 7. Since 1000 is a multiple of 8, an index such as
            // 1007 or 2007 also lands here, so no page change is missed: 100 of them in a default
            // run. The listener of the same cycle was already removed in case 4.
            default:
                // A refused caller, and every so often a new page.
                if (i % 1000 == 7) app_->host_sink().document_committed("main", definition::game_page_url());
                // The foreign origin has to be refused, so here 400 is the expected answer and 200
                // would count as a failure.
                return http("plugin:app|version", "{}", "https://elsewhere.example") == 400;
        }
    }

private:
    // Takes the plain identifier and encodes it for the URL path, turning ":" into %3A and "|"
    // into %7C.
    SchemeRequest request(const std::string& identifier, const std::string& body, const std::string& origin) const {
        SchemeRequest r;
        r.method = "POST";
        r.url = "velbridge://localhost/" + url::percent_encode(identifier, url::EncodeSet::Component);
        r.headers = {{"Content-Type", "application/json"},
                     {"Origin", origin},
                     {"Veloria-Key", key_},
                     {"Veloria-Callback", "12"},
                     {"Veloria-Error", "13"}};
        r.body.assign(body.begin(), body.end());
        return r;
    }

    std::optional<SchemeResponse> answer(const std::string& identifier, const std::string& body,
                                         const std::string& origin) {
        std::optional<SchemeResponse> out;
        app_->host_sink().scheme_request("main", "velbridge", request(identifier, body, origin),
                                         [&out](SchemeResponse r) { out = std::move(r); });
        if (!out) backend_.run_posted_until([&] { return out.has_value(); });
        return out;
    }

    // No answer at all gives -1, which equals none of the statuses call compares with.
    int http(const std::string& identifier, const std::string& body, const std::string& origin) {
        auto out = answer(identifier, body, origin);
        return out ? out->status : -1;
    }

    std::optional<std::uint64_t> http_value(const std::string& identifier, const std::string& body,
                                            const std::string& origin) {
        auto out = answer(identifier, body, origin);
        if (!out || out->status != 200) return std::nullopt;
        // With exceptions turned off, a body that isn't JSON gives a discarded value, which fails
        // the number test below just as a negative or fractional number does.
        auto value = nlohmann::json::parse(out->body.begin(), out->body.end(), nullptr, false);
        if (!value.is_number_unsigned()) return std::nullopt;
        return value.get<std::uint64_t>();
    }

    // Each index gets its own pair of ids, even for success and odd for error: index 5 uses 10 and
    // 11.
    bool channel(const std::string& cmd, const nlohmann::json& payload, std::uint64_t i) {
        const std::string text = nlohmann::json{{"cmd", cmd}, {"callback", 2 * i}, {"error", 2 * i + 1},
                                                {"key", key_}, {"payload", payload}}
                                     .dump();
        std::optional<std::string> script;
        app_->host_sink().channel_message("main", text, std::string(definition::game_page_url()),
                                          [&script](std::string s) { script = std::move(s); });
        if (!script) backend_.run_posted_until([&] { return script.has_value(); });
        // For index 5 the script must contain "(10, ". A script that runs the error callback 11
        // doesn't match, and the bracket and comma keep ids such as 110 or 100 from matching.
        return script && script->find("(" + std::to_string(2 * i) + ", ") != std::string::npos;
    }

    // Declared first so that it is destroyed last, after the application and the core built on it.
    testing::HeadlessBackend backend_;
    std::shared_ptr<ApplicationCore> core_;
    std::unique_ptr<Application> app_;
    std::string key_;
    // Set by the latest successful listen. The first one comes at index 2, before the first
    // unlisten at index 4.
    std::uint64_t listener_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t calls = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    // With fewer than 10 calls the mark is 0, which the index never reaches, so the first memory
    // figure is printed as -1.
    const std::uint64_t mark = calls / 10;
    long at_mark = -1;
    std::uint64_t failed = 0;
    {
        // The inner block destroys the whole application before main returns, so what is still
        // allocated afterwards was really left behind. The last memory reading is taken while it
        // is still alive.
        Soak soak;
        for (std::uint64_t i = 1; i <= calls; ++i) {
            if (!soak.call(i)) ++failed;
            if (i == mark) at_mark = resident_kib();
        }
        std::printf("in-process calls: %llu (%llu not answered as expected)\n",
                    static_cast<unsigned long long>(calls), static_cast<unsigned long long>(failed));
        std::printf("resident memory at call %llu: %ld KiB; at call %llu: %ld KiB\n",
                    static_cast<unsigned long long>(mark), at_mark, static_cast<unsigned long long>(calls),
                    resident_kib());
    }
    return failed == 0 ? 0 : 1;
}
