/*
 * Answers what the web view needs to know about the user's surroundings: where its profile lives,
 * which languages to report, whether the desktop prefers dark and where a download goes. No state
 * is kept between calls. The rules for language tags and download names work only on their
 * arguments, a list of names and an existence test, while the functions beside them fetch real
 * values from GLib and the folder lookup. Following the colour scheme is the one step that changes
 * something in the process, namely GTK's default settings.
 */
#include "host/gtk/web_environment.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/gtk_folders.hpp"

namespace veloria::host::gtk {
namespace {

// Missing parents are created as well. A folder that already exists counts as success and keeps
// the mode it has.
Result<std::string> make_folder(const char* base, std::string_view identifier) {
    GCharPtr path(g_build_filename(base, std::string(identifier).c_str(), nullptr));
    if (g_mkdir_with_parents(path.get(), 0700) != 0) {
        return make_error(std::string("cannot create the profile folder ") + path.get() + ": " +
                          std::strerror(errno));
    }
    return std::string(path.get());
}

}  // namespace

Result<ProfileFolders> prepare_profile_folders(std::string_view identifier) {
    // The identifier must be a single path element: empty or "." would mean the shared base folder
    // itself, ".." its parent, and a slash would reach into another folder.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos ||
        identifier == "." || identifier == "..") {
        return make_error("the application identifier cannot name a folder");
    }
    auto data = make_folder(g_get_user_data_dir(), identifier);
    if (!data) {
        return data.error();
    }
    auto cache = make_folder(g_get_user_cache_dir(), identifier);
    if (!cache) {
        return cache.error();
    }
    return ProfileFolders{std::move(*data), std::move(*cache)};
}

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
    std::vector<std::string> tags;
    for (const std::string& name : locale_names) {
        // Codeset and modifier variants repeat a language already listed.
        if (name.empty() || name == "C" || name == "POSIX" ||
            name.find_first_of(".@") != std::string::npos) {
            continue;
        }
        std::string tag = name;
        std::replace(tag.begin(), tag.end(), '_', '-');
        // The first occurrence stays, which keeps the order of preference. The names pt_BR.UTF-8,
        // pt_BR, pt and C come out as pt-BR and pt.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            tags.push_back(std::move(tag));
        }
    }
    return tags;
}

std::vector<std::string> language_tags_from_locale() {
    std::vector<std::string> names;
    for (const char* const* name = g_get_language_names(); *name; ++name) {
        names.emplace_back(*name);
    }
    return language_tags(names);
}

void follow_desktop_colour_scheme() {
    // GNOME and the freedesktop settings state the preference here; GTK 3
    // does not read it by itself.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        return;
    }
    // The schema and then its key are looked up first because GLib ends the program when
    // g_settings_new is given an unknown schema or a read names an unknown key. TRUE searches the
    // parent sources too.
    GSettingsSchema* schema =
        g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) {
        return;
    }
    const bool has_key = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    if (!has_key) {
        return;
    }
    auto settings = adopt(g_settings_new("org.gnome.desktop.interface"));
    GCharPtr scheme(g_settings_get_string(settings.get(), "color-scheme"));
    // Any other value, such as "default" or "prefer-light", counts as not dark and switches the
    // dark theme off.
    const bool dark = scheme && std::strcmp(scheme.get(), "prefer-dark") == 0;
    if (GtkSettings* gtk_settings = gtk_settings_get_default()) {
        g_object_set(gtk_settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
                     nullptr);
    }
}

std::string download_path(std::string_view folder, std::string_view suggested,
                          const std::function<bool(const std::string&)>& exists) {
    std::string name(suggested);
    // Both separators count, so "a\b/c.txt" and "a/b\c.txt" each become "c.txt".
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    // An embedded null would cut the path short wherever it is used as a C string. This runs
    // before the test for empty, so a name made only of nulls becomes "download".
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (name.empty() || name == "." || name == "..") {
        name = "download";
    }
    std::string stem = name;
    std::string extension;
    // A dot in first place starts a hidden file's name and no extension: ".profile" becomes
    // ".profile (1)". Only the last dot splits, so "a.tar.gz" becomes "a.tar (1).gz".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    std::string base(folder);
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    std::string path = base + name;
    // Tries the plain name, then numbers from 1: with "report.pdf" and "report (1).pdf" taken, the
    // result is "report (2).pdf". The loop ends only when the test finds a free name.
    for (int n = 1; exists(path); ++n) {
        path = base + stem + " (" + std::to_string(n) + ")" + extension;
    }
    return path;
}

std::string download_folder() {
    // The folder pages learn from plugin:path|resolve_directory.
    auto folder = linux_folder(PlatformFolder::Downloads);
    return folder ? *folder : std::string(g_get_home_dir());
}

}  // namespace veloria::host::gtk
