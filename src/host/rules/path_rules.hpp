// Lexical path rules of the two platform families. Pure functions over text:
// nothing here touches the file system, so both rule sets run (and are
// tested) on every platform.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace veloria::host {

enum class PathStyle {
    Windows,  // drive letters, UNC shares, `\` and `/`, case-insensitive names
    Posix,
};

// The rules of the platform this program is built for.
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

char path_separator(PathStyle style);
// Separator of entries in a list of paths (PATH-like variables).
char path_list_delimiter(PathStyle style);

bool is_absolute(PathStyle style, std::string_view path);
// Resolves `.` and `..` without looking at the disk; "." for an empty result.
// A trailing separator is kept.
std::string normalize(PathStyle style, std::string_view path);
// The non-empty parts joined with the separator, then normalized.
std::string join(PathStyle style, std::span<const std::string> parts);
// An absolute path: the parts from right to left until one is absolute, then
// `current_directory` (absolute), normalized, without a trailing separator.
std::string resolve(PathStyle style, std::span<const std::string> parts,
                    std::string_view current_directory);
// The last part; `extension` is cut off when the name ends with it and is
// more than it (compared without case on Windows).
std::string basename(PathStyle style, std::string_view path, std::string_view extension = {});
std::string dirname(PathStyle style, std::string_view path);
// From the last `.` of the last part, when that part does not start with it.
std::string extname(PathStyle style, std::string_view path);

// Whether `relative`, joined below some folder, stays inside it: false when
// it is absolute, carries a root or a drive, or climbs out with `..`.
bool stays_inside(PathStyle style, std::string_view relative);

// Whether two paths, as written, are the same by the platform's comparison of
// names: exact on POSIX; on Windows without ASCII case and with `/` and `\`
// alike. Nothing is normalized: `..` may cross a link on POSIX.
bool same_path(PathStyle style, std::string_view a, std::string_view b);

}  // namespace veloria::host
