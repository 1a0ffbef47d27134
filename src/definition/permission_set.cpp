/*
 * Decides whether a calling page may run a bridge command, using tables filled before the first
 * decision. A fixed list of groups is expanded into identifiers, and build gives each the same
 * three allow rows: local pages, the game host, and its subdomains. A decision looks up the
 * identifier, lets a matching deny row refuse first, and then needs one allow row that fits both
 * origin and label. An identifier without rows is refused.
 */
#include "definition/permission_set.hpp"

#include <array>

namespace veloria::definition {
namespace {

// The views point at string literals, so they stay valid for the whole run.
struct GroupGrant {
    std::string_view group;
    std::vector<std::string_view> commands;
};

// The default permission sets of the nine groups, plus the four explicit
// window permissions (center, close, set_decorations, set_fullscreen).
const std::vector<GroupGrant>& group_grants() {
    static const std::vector<GroupGrant> kGrants = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
          "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
          "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
          "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"activity_name", "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
          "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
          "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
          "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
          "primary_monitor", "scale_factor", "scene_identifier", "theme", "title",
          "center", "close", "set_decorations", "set_fullscreen"}},
    };
    return kGrants;
}

constexpr std::string_view kMainWindow = "main";

}  // namespace

const std::vector<std::string>& granted_command_identifiers() {
    // Built on first use and then shared. A group and a command join as in "plugin:window|center",
    // so commands of the same name in different groups, such as "new", stay distinct.
    static const std::vector<std::string> kIdentifiers = [] {
        std::vector<std::string> out;
        for (const auto& grant : group_grants())
            for (auto command : grant.commands)
                out.push_back("plugin:" + std::string(grant.group) + "|" + std::string(command));
        return out;
    }();
    return kIdentifiers;
}

bool ResolvedGrant::matches_origin(const CallerOrigin& origin) const {
    // The kinds must agree first, so a local row can never admit a remote page, nor a remote row a
    // local one.
    if (kind != origin.kind) return false;
    // Local rows carry no pattern, so they have to be settled before the pattern test below, which
    // would refuse them.
    if (kind == OriginKind::Local) return true;
    // A missing pattern or an unidentified caller gives false, and the checks also guard the two
    // dereferences.
    return remote_pattern && origin.url && remote_pattern->test(*origin.url);
}

bool ResolvedGrant::matches_labels(std::string_view window_label,
                                   std::string_view webview_label) const {
    // One match in either list is enough, and a row with both lists empty matches nothing. Rows
    // made by build have window patterns only, so for them the window label decides.
    for (const auto& glob : webview_patterns)
        if (glob.matches(webview_label)) return true;
    for (const auto& glob : window_patterns)
        if (glob.matches(window_label)) return true;
    return false;
}

Result<PermissionSet> PermissionSet::build(std::string_view game_host) {
    if (game_host.empty()) return make_error("permission set: empty game host");

    const std::string host(game_host);
    std::array<std::shared_ptr<const url::UrlPattern>, 2> patterns;
    const std::array<std::string, 2> pattern_texts = {"https://" + host + "/*",
                                                      "https://*." + host + "/*"};
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        auto pattern = url::UrlPattern::create_origin_pattern(pattern_texts[i]);
        // A pattern that does not compile fails the whole build, so no remote row is made without
        // one.
        if (!pattern)
            return make_error("permission set: remote pattern \"" + pattern_texts[i] +
                              "\": " + pattern.error().message);
        patterns[i] = std::make_shared<const url::UrlPattern>(std::move(pattern).value());
    }

    auto window_glob = url::LabelGlob::create(kMainWindow);
    if (!window_glob) return make_error("permission set: window pattern: " + window_glob.error().message);

    // Each row gets its own copy of the window glob but shares the compiled pattern.
    auto row = [&](OriginKind kind, std::shared_ptr<const url::UrlPattern> pattern) {
        ResolvedGrant grant;
        grant.kind = kind;
        grant.remote_pattern = std::move(pattern);
        grant.window_patterns.push_back(window_glob.value());
        return grant;
    };

    Table allow;
    for (const auto& identifier : granted_command_identifiers()) {
        std::vector<ResolvedGrant> rows;
        // This order, local, host, subdomains, is the order allow_rows shows.
        rows.push_back(row(OriginKind::Local, nullptr));
        for (const auto& pattern : patterns) rows.push_back(row(OriginKind::Remote, pattern));
        allow.emplace(identifier, std::move(rows));
    }
    return PermissionSet(std::move(allow), Table{});
}

#ifdef VELORIA_DEVELOPER_BUILD
// Extends commands already granted and adds no identifier. Each entry's first remote row serves as
// the template, so the new row keeps its window limits and differs only in the pattern; an entry
// without a remote row is left as it is.
void PermissionSet::grant_developer_origin(url::UrlPattern pattern) {
    const auto shared = std::make_shared<const url::UrlPattern>(std::move(pattern));
    for (auto& [identifier, rows] : allow_) {
        for (const auto& existing : rows) {
            if (existing.kind != OriginKind::Remote) continue;
            ResolvedGrant grant = existing;
            grant.remote_pattern = shared;
            // Adding to the vector may move its rows and invalidate both the reference and the
            // loop's iterators. The copy made above and the break right after are what keep this
            // loop valid.
            rows.push_back(std::move(grant));
            break;
        }
    }
}
#endif

bool PermissionSet::allows(std::string_view identifier, std::string_view window_label,
                           std::string_view webview_label, const CallerOrigin& origin) const {
    // Deny rows are checked first and on origin alone; the labels play no part in a refusal.
    for (const auto& grant : deny_rows(identifier))
        if (grant.matches_origin(origin)) return false;
    // A single row must satisfy both tests; the origin of one row and the label of another do not
    // add up to a grant.
    for (const auto& grant : allow_rows(identifier))
        if (grant.matches_origin(origin) && grant.matches_labels(window_label, webview_label))
            return true;
    return false;
}

std::vector<std::string> PermissionSet::granted_identifiers() const {
    std::vector<std::string> out;
    out.reserve(allow_.size());
    for (const auto& [identifier, rows] : allow_) out.push_back(identifier);
    return out;
}

const std::vector<ResolvedGrant>& PermissionSet::allow_rows(std::string_view identifier) const {
    // A lasting empty vector, so that a miss can also return a reference.
    static const std::vector<ResolvedGrant> kNone;
    auto it = allow_.find(identifier);
    return it == allow_.end() ? kNone : it->second;
}

const std::vector<ResolvedGrant>& PermissionSet::deny_rows(std::string_view identifier) const {
    static const std::vector<ResolvedGrant> kNone;
    auto it = deny_.find(identifier);
    return it == deny_.end() ? kNone : it->second;
}

}  // namespace veloria::definition
