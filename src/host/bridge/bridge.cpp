/*
 * Decides whether a page's call may run, then finds and runs the command it names. A transport
 * asks for a refusal first and calls dispatch only if there is none, because dispatch does not
 * check permissions itself. Calls identified by an origin text can go through a cache of the last
 * caller and the calls it was admitted for. Failed lookups, command errors and results all reach
 * the transport through the one `settle` callback.
 */
#include "host/bridge/bridge.hpp"

#include <cstdio>

#include "host/bridge/caller_identity.hpp"
#include "host/bridge/run_key.hpp"

namespace veloria::host {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

}  // namespace

// "plugin:fs|read|x" gives group "fs" and command "read"; without a bar the command is empty. The
// identifier must already be known to start with the prefix, and both views point into it.
CommandName split_identifier(std::string_view identifier) {
    std::string_view rest = identifier.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) return {rest, {}};
    std::string_view command = rest.substr(bar + 1);
    return {rest.substr(0, bar), command.substr(0, command.find('|'))};
}

void Bridge::report_wrong_key(std::string_view window_label) const {
    // One line; neither the sent key nor the run's key ever appears.
    std::string line = "veloria: dropped a bridge call from window '";
    // Line breaks in the label become spaces, so it cannot split the report.
    for (char c : window_label) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += "' that did not carry this run's key\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

const definition::CallerOrigin& Bridge::caller_of_origin(std::optional<std::string_view> origin) {
    // Absent and empty read alike, so the empty text stands for both.
    const std::string_view text = origin.value_or(std::string_view());
    // A new origin replaces the whole entry, admitted calls included, since those were granted to
    // the previous caller. The returned reference holds only until that happens.
    if (!last_caller_ || last_caller_->origin != text) {
        last_caller_.emplace(
            LastCaller{std::string(text), classify_origin_header(origin, host_.local_origins()), {}});
    }
    return last_caller_->caller;
}

std::optional<CallFailure> Bridge::refusal_for_origin(std::string_view identifier,
                                                      std::string_view window_label,
                                                      std::optional<std::string_view> origin) {
    // Bounded: a page names identifiers of its own choosing.
    constexpr std::size_t kMaxAdmitted = 256;
    // Has to come before `admitted` is touched: it fills last_caller_ and makes it match this
    // origin.
    const definition::CallerOrigin& caller = caller_of_origin(origin);
    auto& admitted = last_caller_->admitted;
    // The length keeps the two parts apart: window "a" with "bc" gives "1:abc", window "ab" with
    // "c" gives "2:abc".
    std::string key = std::to_string(window_label.size());
    key += ':';
    key += window_label;
    key += identifier;
    if (admitted.contains(key)) return std::nullopt;
    auto refused = refusal(identifier, window_label, caller);
    if (!refused) {
        // Emptying a full set only costs repeated checks. Refusals are not kept, so a refused call
        // is checked again each time.
        if (admitted.size() >= kMaxAdmitted) admitted.clear();
        admitted.insert(std::move(key));
    }
    return refused;
}

std::optional<CallFailure> Bridge::refusal(std::string_view identifier,
                                           std::string_view window_label,
                                           const definition::CallerOrigin& origin) const {
    const bool plugin = identifier.starts_with(kPluginPrefix);
    // One web view per window: the web view carries its window's label.
    const std::string_view webview_label = window_label;
    // A local caller naming something without the plugin prefix passes here and gets its 404 from
    // dispatch; a remote one needs permission even for that.
    if (identifier != kChannelFetchCommand &&
        (plugin || origin.kind == definition::OriginKind::Remote) &&
        !host_.permissions().allows(identifier, window_label, webview_label, origin)) {
        return CallFailure{400, "Command " + std::string(identifier) + " not allowed by ACL"};
    }
    return std::nullopt;
}

void Bridge::dispatch(std::string identifier, Payload args, std::string_view window_label,
                      std::string caller_origin, FrameRole role,
                      std::function<void(CallOutcome)> settle) {
    const std::string_view webview_label = window_label;
    if (!identifier.starts_with(kPluginPrefix)) {
        // Local pages reach the application's own commands; it has none.
        return settle(CallFailure{404, "Command " + identifier + " not found"});
    }
    // The views in `name` point into `identifier`, which therefore must not be moved from while
    // they are in use.
    const CommandName name = split_identifier(identifier);
    const CommandGroup* group = host_.commands().group(name.group);
    if (group == nullptr) {
        return settle(CallFailure{404, "plugin " + std::string(name.group) + " not found"});
    }
    auto found = group->commands.find(name.command);
    if (found == group->commands.end()) {
        return settle(CallFailure{404, "Command " + std::string(name.command) + " not found"});
    }
    Invocation call{std::string(name.command), std::move(args), std::string(window_label),
                    std::string(webview_label), std::move(caller_origin), role};
    // From here on `settle` belongs to the reply, so lookup failures have to be answered above.
    CommandReply reply = [settle = std::move(settle)](Result<CommandOutput> result) {
        if (result) {
            // Refused before any transport builds its form of the answer.
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&result.value());
            // Only bytes are measured here; a JSON answer has no text size until a transport
            // writes it out.
            if (bytes != nullptr && bytes->size() > kMaxAnswer) {
                return settle(CallFailure{400, std::string(kAnswerTooLarge)});
            }
            settle(std::move(result.value()));
        } else {
            settle(CallFailure{400, std::move(result.error().message)});
        }
    };
    host_.run_command(found->second, std::move(call), std::move(reply));
}

}  // namespace veloria::host
