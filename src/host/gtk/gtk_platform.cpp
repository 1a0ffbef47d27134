/*
 * Turns what GDK and the GTK settings report into the host's monitor, pointer and theme values.
 * GDK is asked afresh on each call, so nothing is cached between calls. A missing display, seat,
 * pointer or settings object gives an empty or default answer instead of an error. Geometry goes
 * through one scaling step, and the theme rule is a plain function of two values, so it can be
 * used without a running GTK.
 */
#include "host/gtk/gtk_platform.hpp"

#include <cctype>
#include <string>

#include "host/gtk/gobject_ptr.hpp"
#include "host/rules/ascii.hpp"

namespace veloria::host::gtk {
namespace {

// Position and size are both multiplied: at scale 2, (10, 20) with 300 by 200 becomes (20, 40)
// with 600 by 400.
ScreenRect scaled(const GdkRectangle& r, int scale) {
    return {{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
}

// For "Adwaita-dark" (12 characters) the separator is looked for at index 12 - 4 - 1 = 7. The size
// test comes first because that index would wrap for a name of four characters or fewer, so a bare
// "dark" does not match. Case is ignored in the tail.
bool ends_with_dark(std::string_view name, char separator) {
    constexpr std::string_view kDark = "dark";
    if (name.size() <= kDark.size() || name[name.size() - kDark.size() - 1] != separator) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kDark.size());
    for (std::size_t i = 0; i < kDark.size(); ++i) {
        if (ascii_lower(tail[i]) != kDark[i]) return false;
    }
    return true;
}

}  // namespace

bool theme_is_dark(bool prefer_dark, std::string_view theme_name) {
    return prefer_dark || ends_with_dark(theme_name, '-') || ends_with_dark(theme_name, ':');
}

MonitorInfo monitor_info(GdkMonitor* monitor, int index) {
    MonitorInfo info;
    const char* model = gdk_monitor_get_model(monitor);
    info.name = model != nullptr && *model != '\0' ? model : "Monitor " + std::to_string(index + 1);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    info.area = scaled(area, scale);
    info.work_area = scaled(work, scale);
    info.scale_factor = scale;
    return info;
}

std::vector<MonitorInfo> GtkPlatform::monitors() const {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return out;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
            out.push_back(monitor_info(monitor, i));
        }
    }
    return out;
}

PhysicalPosition GtkPlatform::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return {};
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer's position is in application pixels, so the factor is that of the monitor under
    // it, or 1 if there is none.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return {x * scale, y * scale};
}

Theme GtkPlatform::theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return Theme::Light;
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // g_object_get hands out a copy of the string, which the caller must free.
    GCharPtr owned(name);
    return theme_is_dark(prefer_dark != FALSE, owned ? owned.get() : "") ? Theme::Dark
                                                                          : Theme::Light;
}

}  // namespace veloria::host::gtk
