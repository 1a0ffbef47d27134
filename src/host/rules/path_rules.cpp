/*
 * Handles paths in three steps: parse splits the text into a root and parts, fold_dots resolves
 * the dots, and render writes the result in the style's own separator. Most of the public
 * functions combine these steps, and some leave out the folding, so `..` counts as an ordinary
 * name there. The style is passed in on each call and no state is kept between calls.
 */
#include "host/rules/path_rules.hpp"

#include <vector>

#include "host/rules/ascii.hpp"

namespace veloria::host {
namespace {

// A path taken apart: its root as written in the style's normal form, and the
// parts between separators (empty parts dropped).
struct Parsed {
    // Ends with a separator exactly when `rooted` is set: "/", "C:\" or "\\server\share\", against
    // "C:" or nothing. render relies on this to put the first part straight after it.
    std::string root;
    bool rooted = false;   // the root starts at a separator: `..` cannot leave it
    // Kept apart from the root so resolve can tell "C:\dir" from "\dir" and compare drives.
    std::string drive;     // "C:" on Windows, when the path names one
    bool unc = false;
    std::vector<std::string> parts;
    bool trailing = false;  // ended with a separator after a part
};

bool is_separator(PathStyle style, char c) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The loop runs one step past the end so that the last part is stored too. "a//b/" gives the parts
// "a" and "b" with `trailing` set; a lone root leaves `rest` empty and `trailing` false.
void split_parts(PathStyle style, std::string_view rest, Parsed& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || is_separator(style, rest[i])) {
            if (i > start) out.parts.emplace_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    out.trailing = !out.parts.empty() && !rest.empty() && is_separator(style, rest.back());
}

// The order of the tests matters: two leading separators have to be tried before one, or a share
// would be read as a plain root. `at` ends up where the root stops, and the remainder goes to
// split_parts.
Parsed parse(PathStyle style, std::string_view path) {
    Parsed out;
    const char sep = path_separator(style);
    std::size_t at = 0;
    if (style == PathStyle::Posix) {
        if (!path.empty() && path[0] == '/') {
            out.root = "/";
            out.rooted = true;
            at = 1;
        }
    } else if (path.size() >= 2 && is_separator(style, path[0]) && is_separator(style, path[1])) {
        // \\server\share\... (also \\?\ and \\.\ device paths, read the same way)
        std::size_t i = 2;
        auto component = [&]() -> std::string_view {
            const std::size_t begin = i;
            while (i < path.size() && !is_separator(style, path[i])) ++i;
            return path.substr(begin, i - begin);
        };
        const auto server = component();
        if (i < path.size()) ++i;
        const auto share = component();
        // Both names are needed to form a share. "\\server" alone falls back to the root "\" with
        // "server" as an ordinary part.
        if (!server.empty() && !share.empty()) {
            out.root = std::string(2, sep) + std::string(server) + sep + std::string(share) + sep;
            out.rooted = true;
            out.unc = true;
            at = i;
        } else {
            out.root = std::string(1, sep);
            out.rooted = true;
            at = 1;
        }
    } else if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
        out.drive = std::string(path.substr(0, 2));
        // "C:dir" is relative to the drive's own directory, so the root stays "C:" and `rooted`
        // stays false; only "C:\dir" gets the separator.
        out.root = out.drive;
        at = 2;
        if (path.size() > 2 && is_separator(style, path[2])) {
            out.root += sep;
            out.rooted = true;
            at = 3;
        }
    } else if (!path.empty() && is_separator(style, path[0])) {
        out.root = std::string(1, sep);
        out.rooted = true;
        at = 1;
    }
    split_parts(style, path.substr(at), out);
    return out;
}

// Resolves `.` and `..` in place. Above a rooted path `..` goes nowhere; in a
// relative one it is kept.
void fold_dots(Parsed& path) {
    std::vector<std::string> kept;
    for (auto& part : path.parts) {
        if (part == ".") continue;
        if (part == "..") {
            // A kept `..` must not be cancelled by the next one: "../.." stays as it is, while
            // "a/../../b" becomes "../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!path.rooted) {
                kept.push_back(part);
            }
            continue;
        }
        kept.push_back(std::move(part));
    }
    path.parts = std::move(kept);
}

std::string render(PathStyle style, const Parsed& path, bool keep_trailing) {
    const char sep = path_separator(style);
    std::string out = path.root;
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0) out += sep;
        out += path.parts[i];
    }
    if (keep_trailing && path.trailing && !path.parts.empty()) out += sep;
    // Without a root that starts at a separator, an empty result would be no usable path, so a dot
    // stands for the directory itself.
    if (path.parts.empty() && !path.rooted) out += '.';  // "." or "C:."
    return out;
}

// Only the parts are taken over; the root of `more` is ignored, so callers have to deal with it
// first. When `more` has no parts, the trailing flag of `onto` stands.
void append(Parsed& onto, const Parsed& more) {
    onto.parts.insert(onto.parts.end(), more.parts.begin(), more.parts.end());
    onto.trailing = more.trailing || (more.parts.empty() && onto.trailing);
}

}  // namespace

char path_separator(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

char path_list_delimiter(PathStyle style) {
    return style == PathStyle::Windows ? ';' : ':';
}

// On Windows this also holds for "\dir", which names no drive, and not for "C:dir".
bool is_absolute(PathStyle style, std::string_view path) {
    return parse(style, path).rooted;
}

std::string normalize(PathStyle style, std::string_view path) {
    auto parsed = parse(style, path);
    fold_dots(parsed);
    return render(style, parsed, true);
}

// The text is joined before it is parsed, so a later part with a leading separator does not start
// afresh: on POSIX "a" and "/b" give "a/b". With nothing to join the result is ".".
std::string join(PathStyle style, std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += path_separator(style);
        joined += part;
    }
    return normalize(style, joined);
}

// Works from left to right, letting a part with a full root replace all that came before, which
// gives the same result as searching from the right. Dots are folded once at the end, so a `..` in
// one part can climb out of an earlier one.
std::string resolve(PathStyle style, std::span<const std::string> parts,
                    std::string_view current_directory) {
    Parsed result = parse(style, current_directory);
    for (const auto& text : parts) {
        if (text.empty()) continue;
        Parsed next = parse(style, text);
        // Complete by itself: a share, a drive with a separator, or any rooted POSIX path. The two
        // branches after this one are therefore reached by Windows paths only.
        if (next.unc || (next.rooted && !next.drive.empty()) ||
            (style == PathStyle::Posix && next.rooted)) {
            result = std::move(next);
        } else if (next.rooted) {
            // "\dir": the root of the current drive or share.
            Parsed base = parse(style, result.root);
            base.parts = std::move(next.parts);
            base.trailing = next.trailing;
            result = std::move(base);
        } else if (!next.drive.empty() && !equal_ignoring_case(next.drive, result.drive)) {
            // "D:dir" while working on another drive: its root is as good a
            // guess as any; the per-drive directories are not ours to read.
            Parsed base = parse(style, next.drive + path_separator(style));
            append(base, next);
            result = std::move(base);
        } else {
            // A drive that matches the current one is treated as relative: "c:dir" from "C:\work"
            // gives "C:\work\dir".
            append(result, next);
        }
    }
    fold_dots(result);
    return render(style, result, false);
}

std::string basename(PathStyle style, std::string_view path, std::string_view extension) {
    const auto parsed = parse(style, path);
    if (parsed.parts.empty()) return {};
    std::string name = parsed.parts.back();
    // Strictly shorter, so a name equal to the extension is kept: ".txt" without ".txt" is still
    // ".txt".
    if (!extension.empty() && extension.size() < name.size()) {
        const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
        const bool matches = style == PathStyle::Windows ? equal_ignoring_case(tail, extension)
                                                         : tail == extension;
        if (matches) name.resize(name.size() - extension.size());
    }
    return name;
}

std::string dirname(PathStyle style, std::string_view path) {
    auto parsed = parse(style, path);
    // A bare root is its own parent.
    if (parsed.parts.empty()) return parsed.root.empty() ? "." : parsed.root;
    parsed.parts.pop_back();
    parsed.trailing = false;
    // render would add a dot to a root that is not rooted and turn "C:" into "C:.".
    if (parsed.parts.empty() && !parsed.root.empty()) return parsed.root;  // "C:a" -> "C:"
    return render(style, parsed, false);
}

std::string extname(PathStyle style, std::string_view path) {
    const std::string name = basename(style, path);
    const auto dot = name.rfind('.');
    // A leading dot marks no extension: ".profile" gives nothing, "a.tar.gz" gives ".gz" and
    // "name." gives ".".
    if (dot == std::string::npos || dot == 0) return {};
    if (name.find_first_not_of('.') == std::string::npos) return {};  // ".."
    return name.substr(dot);
}

bool stays_inside(PathStyle style, std::string_view relative) {
    auto parsed = parse(style, relative);
    if (!parsed.root.empty()) return false;
    fold_dots(parsed);
    // Once folded, a relative path can hold `..` only at its front, so looking at the first part
    // is enough: "a/.." passes, "a/../.." does not.
    return parsed.parts.empty() || parsed.parts.front() != "..";
}

bool same_path(PathStyle style, std::string_view a, std::string_view b) {
    if (style == PathStyle::Posix) return a == b;
    // Characters are compared one to one, so different lengths can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char left = a[i] == '/' ? '\\' : ascii_lower(a[i]);
        const char right = b[i] == '/' ? '\\' : ascii_lower(b[i]);
        if (left != right) return false;
    }
    return true;
}

}  // namespace veloria::host
