// The host's own URL schemes (docs/bridge.md): built-in files and bridge calls.
#pragma once

#include <string_view>

namespace veloria::host {

inline constexpr std::string_view kAssetScheme = "velasset";
inline constexpr std::string_view kBridgeScheme = "velbridge";

}  // namespace veloria::host
