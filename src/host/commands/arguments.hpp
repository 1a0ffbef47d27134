// Argument checks shared by the command groups: each failure names the
// argument and what it must be.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "host/bridge/command.hpp"
#include "host/page_state/document_owner.hpp"
#include "support/result.hpp"

namespace veloria::host::args {

// The JSON object of a call's arguments (an absent body counts as {}).
Result<const nlohmann::json*> object(const Invocation& call);
Result<std::string> string_field(const nlohmann::json& object, const char* name);
Result<bool> bool_field(const nlohmann::json& object, const char* name);
// A non-negative integer that a page's number can carry exactly.
Result<std::uint64_t> id_field(const nlohmann::json& object, const char* name);

// The calling document, as owner of what it makes.
inline DocumentOwner caller_document(const Invocation& call) {
    return DocumentOwner{call.webview_label, call.caller_origin};
}

}  // namespace veloria::host::args
