// The JSON shapes pages receive for window geometry, monitors and theme, one
// definition for the command answers and the window events alike.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"

namespace veloria::host {

void to_json(nlohmann::json& out, const PhysicalPosition& position);  // {x, y}
void to_json(nlohmann::json& out, const PhysicalSize& size);          // {width, height}
void to_json(nlohmann::json& out, const ScreenRect& rect);            // {position, size}
// {name, position, size, workArea: {position, size}, scaleFactor}
void to_json(nlohmann::json& out, const MonitorInfo& monitor);

std::string_view theme_name(Theme theme);  // "light" | "dark"

}  // namespace veloria::host
