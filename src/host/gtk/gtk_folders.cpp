/*
 * Turns a folder kind into an absolute path, or into an error when the system names none.
 * linux_folder picks the source for the kind: GLib's directory getters, the environment for the
 * runtime folder, or the link to the running executable. Paths from GLib and the environment pass
 * through present, which rejects what is unusable; nothing here creates a folder or checks that it
 * exists.
 */
#include "host/gtk/gtk_folders.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace veloria::host::gtk {
namespace {

// Null, empty and relative values all count as missing; the XDG rules have relative paths ignored.
// The result is a copy, so it does not depend on GLib's or the environment's storage.
Result<std::string> present(const char* value, PlatformFolder folder) {
    if (value == nullptr || value[0] != '/') {
        return missing_folder(folder);
    }
    return std::string(value);
}

// A user directory from user-dirs.dirs. One that is not listed is the home
// folder, as the user-dirs rules say (GLib itself answers nothing for it).
Result<std::string> user_directory(GUserDirectory which, PlatformFolder folder) {
    if (const char* value = g_get_user_special_dir(which)) return present(value, folder);
    return present(g_get_home_dir(), folder);
}

Result<std::string> executable_folder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without saying so and adds no terminator. A completely filled
    // buffer is therefore treated as cut, which makes 4095 bytes the longest path accepted.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return missing_folder(PlatformFolder::Executable);
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // "/opt/game/app" becomes "/opt/game". For "/app" the last slash is at 0, and erasing from 1
    // keeps the root "/" instead of leaving nothing.
    path.erase(path.find_last_of('/') == 0 ? 1 : path.find_last_of('/'));
    return path;
}

// Adds a slash only where the base lacks one: "/data" and "/data/" both give "/data/fonts".
std::string below(const char* base, const char* name) {
    std::string path = base;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

Result<std::string> linux_folder(PlatformFolder folder) {
    switch (folder) {
        case PlatformFolder::Home: return present(g_get_home_dir(), folder);
        case PlatformFolder::Desktop: return user_directory(G_USER_DIRECTORY_DESKTOP, folder);
        case PlatformFolder::Documents: return user_directory(G_USER_DIRECTORY_DOCUMENTS, folder);
        case PlatformFolder::Downloads: return user_directory(G_USER_DIRECTORY_DOWNLOAD, folder);
        case PlatformFolder::Pictures: return user_directory(G_USER_DIRECTORY_PICTURES, folder);
        case PlatformFolder::Music: return user_directory(G_USER_DIRECTORY_MUSIC, folder);
        case PlatformFolder::Videos: return user_directory(G_USER_DIRECTORY_VIDEOS, folder);
        case PlatformFolder::Public: return user_directory(G_USER_DIRECTORY_PUBLIC_SHARE, folder);
        case PlatformFolder::Templates: return user_directory(G_USER_DIRECTORY_TEMPLATES, folder);
        case PlatformFolder::Fonts: return present(below(g_get_user_data_dir(), "fonts").c_str(), folder);
        case PlatformFolder::Config: return present(g_get_user_config_dir(), folder);
        case PlatformFolder::Data:
        case PlatformFolder::LocalData: return present(g_get_user_data_dir(), folder);
        case PlatformFolder::Cache: return present(g_get_user_cache_dir(), folder);
        case PlatformFolder::Temp: return present(g_get_tmp_dir(), folder);
        // GLib falls back to the cache folder; the base-directory rules
        // leave a missing runtime folder missing.
        case PlatformFolder::Runtime: return present(std::getenv("XDG_RUNTIME_DIR"), folder);
        case PlatformFolder::Executable: return executable_folder();
        // The base-directory rules put logs in the state folder.
        case PlatformFolder::Log: return present(g_get_user_state_dir(), folder);
    }
    // Reached only by a value outside the enumerators handled above.
    return make_error("unknown folder");
}

}  // namespace veloria::host::gtk
