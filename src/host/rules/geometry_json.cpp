/*
 * Converts geometry types to JSON through to_json overloads that nlohmann::json finds by argument
 * type, so the larger shapes reuse the smaller ones.
 */
#include "host/rules/geometry_json.hpp"

namespace veloria::host {

void to_json(nlohmann::json& out, const PhysicalPosition& position) {
    out = {{"x", position.x}, {"y", position.y}};
}

void to_json(nlohmann::json& out, const PhysicalSize& size) {
    out = {{"width", size.width}, {"height", size.height}};
}

void to_json(nlohmann::json& out, const ScreenRect& rect) {
    out = {{"position", rect.position}, {"size", rect.size}};
}

void to_json(nlohmann::json& out, const MonitorInfo& monitor) {
    // The monitor's area is flattened into position and size, while the work area stays a nested
    // object built by the ScreenRect overload.
    out = {{"name", monitor.name},
           {"position", monitor.area.position},
           {"size", monitor.area.size},
           {"workArea", monitor.work_area},
           {"scaleFactor", monitor.scale_factor}};
}

std::string_view theme_name(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

}  // namespace veloria::host
