/*
 * Builds the ordered list of scripts for a web view. Fixed sources are copied, while templates
 * have their placeholders replaced by script-safe literals. The rendered invoke script is kept in
 * a cache shared by the whole process and guarded by a mutex; the rest is built afresh on each
 * call.
 */
#include "host/scripts/page_scripts.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "host/scripts/script_sources.hpp"

namespace veloria::host {
namespace {

struct Placeholder {
    // Must not be empty: fill_template moves past a match by the length of its name and would
    // otherwise stand still.
    std::string_view name;
    std::string value;  // already a literal
};

// One left-to-right pass, so a value that happens to contain a placeholder
// name is never substituted again.
std::string fill_template(std::string_view text, const std::vector<Placeholder>& placeholders) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Placeholder* found = nullptr;
        std::size_t at = std::string_view::npos;
        for (const auto& placeholder : placeholders) {
            const auto candidate = text.find(placeholder.name, pos);
            // Picks the match nearest to `pos`. `at` starts at npos, so a name that is not found
            // can never win, and on a tie the earlier entry does.
            if (candidate < at) {
                at = candidate;
                found = &placeholder;
            }
        }
        if (found == nullptr) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, at - pos));
        out.append(found->value);
        pos = at + found->name.size();
    }
    return out;
}

// Path punctuation of the platform this host is built for.
#ifdef _WIN32
constexpr std::string_view kPathSeparator = "\\";
constexpr std::string_view kPathDelimiter = ";";
#else
constexpr std::string_view kPathSeparator = "/";
constexpr std::string_view kPathDelimiter = ":";
#endif

DocumentScript main_frame(std::string source) {
    return DocumentScript{std::move(source), true};
}

// The rendering for the process's key; kept so each web view reuses it.
struct InvokeCache {
    std::mutex mutex;
    std::string key;
    std::string origin;
    std::string script;
    // Tells an unused cache from one rendered for an empty key and origin, which would compare
    // equal to the initial strings.
    bool filled = false;
};

// Holds a single entry, replaced whenever key or origin changes. The lock also covers the copy
// made by the return, so another thread cannot change the text meanwhile.
std::string cached_invoke_script(std::string_view key, std::string_view origin) {
    static InvokeCache cache;
    std::lock_guard lock(cache.mutex);
    if (!cache.filled || cache.key != key || cache.origin != origin) {
        // Rendered before the key and origin are stored: if it throws, the old entry still matches
        // its own script.
        cache.script = render_invoke_script(key, origin);
        cache.key = key;
        cache.origin = origin;
        cache.filled = true;
    }
    return cache.script;
}

}  // namespace

std::string render_invoke_script(std::string_view key, std::string_view bridge_origin) {
    return render_isolated_script(scripts::invoke_template(), key, bridge_origin);
}

// The values go in as complete JSON literals with their quotes, so a template has to use the
// placeholders bare.
std::string render_isolated_script(std::string_view script_template, std::string_view key,
                                   std::string_view bridge_origin) {
    return fill_template(script_template,
                         {{"__VELORIA_BRIDGE_KEY__", script_string_literal(key)},
                          {"__VELORIA_BRIDGE_ORIGIN__", script_string_literal(bridge_origin)}});
}

std::vector<DocumentScript> build_script_list(const ScriptListInput& input) {
    std::vector<DocumentScript> list;
    // Eight is the most the host adds itself: the isolated pair in place of the single invoke
    // script, plus the page API.
    list.reserve(8 + input.window_scripts.size());

    list.push_back(main_frame(input.channel_script));
    list.push_back(main_frame(std::string(scripts::bootstrap())));
    // With isolation the key is rendered into a script that is assigned its own world, and the
    // relay takes a place in the list without one. This rendering bypasses the cache, which covers
    // only the built-in invoke template.
    if (input.isolated) {
        list.push_back(main_frame(std::string(scripts::relay())));
        DocumentScript isolated = main_frame(render_isolated_script(
            input.isolated->script_template, input.key, input.bridge_origin));
        isolated.world = input.isolated->world;
        list.push_back(std::move(isolated));
    } else {
        list.push_back(main_frame(cached_invoke_script(input.key, input.bridge_origin)));
    }
    list.push_back(main_frame(
        fill_template(scripts::window_metadata_template(),
                      {{"__VELORIA_WINDOW_LABEL__", script_string_literal(input.window_label)},
                       {"__VELORIA_WEBVIEW_LABEL__", script_string_literal(input.webview_label)},
                       {"__VELORIA_PATH_SEPARATOR__", script_string_literal(kPathSeparator)},
                       {"__VELORIA_PATH_DELIMITER__", script_string_literal(kPathDelimiter)}})));

    std::string bridge(scripts::bridge());
    if (input.freeze_prototype) {
        // Freezing is part of the same script, so it follows the bridge directly. The line break
        // keeps a line comment at the end of the bridge from swallowing it.
        bridge += '\n';
        bridge += scripts::freeze_prototype();
    }
    list.push_back(main_frame(std::move(bridge)));

    // Page-side parts of command groups go here, in the host's group order.
    list.push_back(main_frame(std::string(scripts::menu_api())));

    if (input.global_page_api) {
        list.push_back(main_frame(std::string(scripts::page_api())));
    }
    // Window scripts come last, in the order given, so they are listed after everything the host
    // adds.
    for (const auto& script : input.window_scripts) {
        list.push_back(main_frame(script.source));
    }
    return list;
}

}  // namespace veloria::host
