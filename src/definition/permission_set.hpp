// Which bridge commands a calling page may run: one capability resolved into
// an allow table (and an empty deny table). Built once, read-only afterwards.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"
#include "url/label_glob.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace veloria::definition {

enum class OriginKind { Local, Remote };

// Who called, as the host established it from the engine (never from the call).
struct CallerOrigin {
    OriginKind kind = OriginKind::Remote;
    // The calling document's full URL for a remote page; absent when the
    // caller could not be identified, which matches no pattern.
    std::optional<url::Url> url;

    static CallerOrigin local() { return {OriginKind::Local, std::nullopt}; }
    static CallerOrigin remote(std::optional<url::Url> page_url) {
        return {OriginKind::Remote, std::move(page_url)};
    }
};

// One row of the allow (or deny) table.
struct ResolvedGrant {
    OriginKind kind = OriginKind::Local;
    // Set for remote rows; shared so that every row compiles a pattern once.
    std::shared_ptr<const url::UrlPattern> remote_pattern;
    std::vector<url::LabelGlob> window_patterns;
    std::vector<url::LabelGlob> webview_patterns;
    std::optional<std::string> scope;  // no command here has a scope

    // Origin kind and, for a remote row, the pattern against the page URL.
    bool matches_origin(const CallerOrigin& origin) const;
    // A web-view pattern matches the web-view label or a window pattern the window label.
    bool matches_labels(std::string_view window_label, std::string_view webview_label) const;
};

class PermissionSet {
public:
    // The program's capability for the game site at `game_host`: the granted
    // commands for window "main", from local pages and from HTTPS pages of
    // the host and its subdomains.
    static Result<PermissionSet> build(std::string_view game_host);

    PermissionSet(PermissionSet&&) noexcept = default;
    PermissionSet& operator=(PermissionSet&&) noexcept = default;
    PermissionSet(const PermissionSet&) = delete;
    PermissionSet& operator=(const PermissionSet&) = delete;

#ifdef VELORIA_DEVELOPER_BUILD
    // Developer build: every granted command is granted, for the same windows,
    // to remote pages that `pattern` admits as well. Called while the
    // definition is built, never afterwards.
    void grant_developer_origin(url::UrlPattern pattern);
#endif

    // The access decision for one call. `identifier` is compared whole and
    // case-sensitively.
    bool allows(std::string_view identifier, std::string_view window_label,
                std::string_view webview_label, const CallerOrigin& origin) const;

    // Every identifier of the allow table, sorted.
    std::vector<std::string> granted_identifiers() const;

    // The allow rows of `identifier` in table order; empty when not granted.
    const std::vector<ResolvedGrant>& allow_rows(std::string_view identifier) const;
    const std::vector<ResolvedGrant>& deny_rows(std::string_view identifier) const;

private:
    using Table = std::map<std::string, std::vector<ResolvedGrant>, std::less<>>;
    PermissionSet(Table allow, Table deny) : allow_(std::move(allow)), deny_(std::move(deny)) {}

    Table allow_;
    Table deny_;
};

// The commands the capability grants, as "plugin:<group>|<command>".
const std::vector<std::string>& granted_command_identifiers();

}  // namespace veloria::definition
