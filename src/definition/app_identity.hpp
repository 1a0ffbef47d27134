// The application's identifier, once. Backends name the per-user profile
// folder after it before the definition is built, so it lives apart from the
// record that carries it.
#pragma once

namespace veloria::definition {

inline constexpr const char* kAppIdentifier = "com.brightmere.veloria";

}  // namespace veloria::definition
