// Monitors, pointer and theme as GDK and the GTK settings report them, in
// physical pixels (GDK's application pixels times the monitor's scale).
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "host/backend.hpp"

namespace veloria::host::gtk {

// Dark when the GTK settings prefer a dark theme, or the theme's name says
// dark ("Adwaita-dark", "Adwaita:dark"): the rule WebKitGTK follows for the
// pages' prefers-color-scheme.
bool theme_is_dark(bool prefer_dark, std::string_view theme_name);

// `index` names a monitor whose model GDK does not know.
MonitorInfo monitor_info(GdkMonitor* monitor, int index);

class GtkPlatform final : public Platform {
public:
    std::vector<MonitorInfo> monitors() const override;
    PhysicalPosition cursor_position() const override;
    Theme theme() const override;
};

}  // namespace veloria::host::gtk
