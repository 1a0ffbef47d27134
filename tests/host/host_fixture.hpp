// A core on the headless backend, with helpers that make bridge calls the
// way the page scripts do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/app_definition.hpp"
#include "definition/game_site.hpp"
#include "headless_backend.hpp"
#include "host/application.hpp"
#include "host/bridge/bridge.hpp"
#include "host/core/application_core.hpp"

namespace veloria::host::testing {

inline const std::vector<std::uint8_t> kKeyBytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

definition::AppDefinition test_definition();
std::string game_origin();          // "https://" + game host
std::string game_page();            // the game page URL
std::string header(const SchemeResponse& response, std::string_view name);
std::string body_text(const SchemeResponse& response);

// What runCallback was called with, read back from an evaluated script.
struct CallbackCall {
    std::uint64_t id = 0;
    nlohmann::json value;
};
std::optional<CallbackCall> parse_run_callback(const std::string& script);
// The handler calls an event delivery script makes, in order: each handler id
// with the value that handler receives ({event, id, payload}). Empty for any
// other script.
std::vector<CallbackCall> parse_event_delivery(const std::string& script);

struct HttpCall {
    std::string identifier;
    std::string body = "{}";
    std::optional<std::string> origin;  // the Origin header; absent when nullopt
    std::string label = "main";
    std::string method = "POST";
    std::string content_type = "application/json";
    std::optional<std::string> key;       // default: the run's key
    std::optional<std::string> callback = "1";
    std::optional<std::string> error = "2";
};

class HostTest : public ::testing::Test {
protected:
    explicit HostTest(bool scheme_form = false) : backend(scheme_form) {}
    void SetUp() override;

    // Opens a window on `url` through the application.
    HeadlessWindow& open_window(const std::string& label, const std::string& url);

    // Sends the request and runs posted tasks until it is answered.
    SchemeResponse http(const HttpCall& call);
    SchemeResponse http_json(std::string identifier, const nlohmann::json& args,
                             std::optional<std::string> origin);

    // Sends a channel message; the scripts evaluated in reply (none when
    // dropped). Asynchronous commands answer later: `wait_for_answer`.
    std::vector<std::string> channel(const std::string& text, std::optional<std::string> source_url,
                                     bool wait_for_answer = false,
                                     const std::string& label = "main");
    std::string channel_message(const std::string& cmd, const nlohmann::json& payload,
                                std::uint64_t callback = 7, std::uint64_t error = 8) const;
    // Relays a call as the isolated world does, with the run's key unless
    // `sent_key`; the answers it got. Asynchronous commands answer later:
    // `wait_for_answer`.
    std::vector<RelayAnswer> relay(std::string text, std::string origin,
                                   std::optional<std::string> sent_key = std::nullopt,
                                   bool wait_for_answer = false);

    HeadlessBackend backend;
    std::string key;
    std::shared_ptr<ApplicationCore> core;
    std::unique_ptr<Application> app;
};

}  // namespace veloria::host::testing
