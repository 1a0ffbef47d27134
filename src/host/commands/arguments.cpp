/*
 * Unpacks a command's arguments in two steps: `object` yields the JSON object of the call, then
 * the field readers look up one name in it and check its type. Failures come back as error
 * results, which the commands pass straight to their reply.
 */
#include "host/commands/arguments.hpp"

#include "host/bridge/page_json.hpp"

namespace veloria::host::args {
namespace {

const nlohmann::json kEmptyObject = nlohmann::json::object();

}  // namespace

// The pointer leads into `call.args` or to the shared empty object, so it must not outlive the
// call.
Result<const nlohmann::json*> object(const Invocation& call) {
    const auto* json = std::get_if<nlohmann::json>(&call.args);
    if (json == nullptr) return make_error("expected JSON arguments, got raw bytes");
    // With null read as an empty object, a call without arguments fails later with the name of the
    // first missing field.
    if (json->is_null()) return &kEmptyObject;
    if (!json->is_object()) return make_error("arguments must be a JSON object");
    return json;
}

Result<std::string> string_field(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (!it->is_string()) return make_error(std::string("argument `") + name + "` must be a string");
    return it->get<std::string>();
}

Result<bool> bool_field(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (!it->is_boolean()) return make_error(std::string("argument `") + name + "` must be a boolean");
    return it->get<bool>();
}

Result<std::uint64_t> id_field(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (auto id = page_integer(*it)) return *id;
    return make_error(std::string("argument `") + name + "` must be a non-negative integer");
}

}  // namespace veloria::host::args
