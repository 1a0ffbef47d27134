// The files of dist/, defined by a source file generated at build time.
#pragma once

#include <span>

#include "definition/asset_table.hpp"

namespace veloria::definition {

std::span<const AssetEntry> embedded_assets();

}  // namespace veloria::definition
