// The web view's environment on Linux: the per-user profile folders, the
// languages pages see, the colour scheme they see and where downloads go.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::host::gtk {

struct ProfileFolders {
    std::string data;   // cookies, storage: <XDG data home>/<identifier>
    std::string cache;  // caches: <XDG cache home>/<identifier>
};

// Creates both folders when missing (mode 0700).
Result<ProfileFolders> prepare_profile_folders(std::string_view identifier);

// Locale names as GLib lists them ("de_AT.UTF-8", "de_AT", "de", "C") turned
// into language tags for the web view ("de-AT", "de"), most preferred first.
// Empty when the locale names no language (the C or POSIX locale).
std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);
std::vector<std::string> language_tags_from_locale();

// Makes GTK, and so the web view's prefers-color-scheme, follow the
// desktop's light or dark preference where the desktop states one.
void follow_desktop_colour_scheme();

// A path in `folder` for a download the page suggested to call `suggested`:
// only the last path element is kept, and a name already taken gets " (n)"
// before its extension, so nothing is overwritten.
std::string download_path(std::string_view folder, std::string_view suggested,
                          const std::function<bool(const std::string&)>& exists);

// The user's download folder (XDG), or the home folder when none is set.
std::string download_folder();

}  // namespace veloria::host::gtk
