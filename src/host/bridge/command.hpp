// What a command group's command is, as the bridge runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host {

class ApplicationCore;
class Backend;

// Arguments of a call: JSON, or raw bytes when the page sent bytes.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// A command's answer: JSON, or raw bytes.
using CommandOutput = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Invocation {
    std::string command;        // the part of the identifier after "|"
    Payload args;
    std::string window_label;   // of the calling web view's window
    std::string webview_label;
    // Origin of the calling document as the engine reported it; "null" when
    // it could not tell.
    std::string caller_origin = "null";
    // Whether that document is the web view's top-level one.
    FrameRole caller_role = FrameRole::Unknown;
};

// Settles the call; called exactly once, on the event-loop thread.
using CommandReply = std::function<void(Result<CommandOutput>)>;

// What an asynchronous command may do from a pool worker: hand work to the
// event-loop thread. The work is dropped if the application is gone by then.
class AsyncContext {
public:
    AsyncContext(std::weak_ptr<ApplicationCore> core, Backend& backend)
        : core_(std::move(core)), backend_(&backend) {}
    void on_loop(std::function<void(ApplicationCore&)> work) const;

private:
    std::weak_ptr<ApplicationCore> core_;
    Backend* backend_;
};

struct Command {
    // Exactly one is set. `run` runs on the event-loop thread; `run_async` on
    // a worker of the asynchronous pool.
    std::function<void(ApplicationCore&, Invocation, CommandReply)> run;
    std::function<void(const AsyncContext&, Invocation, CommandReply)> run_async;
};

}  // namespace veloria::host
