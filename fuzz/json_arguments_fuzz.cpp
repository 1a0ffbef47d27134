// Page JSON and the argument helpers the command groups share: the bounded
// parse, the field readers, event targets and the script form of a value.
#include "fuzz_input.hpp"
#include "host/bridge/command.hpp"
#include "host/bridge/page_json.hpp"
#include "host/commands/arguments.hpp"
#include "host/page_state/event_system.hpp"
#include "host/rules/script_json.hpp"

using namespace veloria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = host::parse_page_json(std::string_view(reinterpret_cast<const char*>(data), size),
                                        "the input");
    if (!parsed) {
        fuzz::require(!parsed.error().message.empty());
        return 0;
    }
    // The script form is valid JSON with no '<' and nothing outside ASCII.
    const std::string script = host::script_json(*parsed);
    for (char c : script) fuzz::require(c != '<' && static_cast<unsigned char>(c) < 0x80);
    fuzz::require(!nlohmann::json::parse(script, nullptr, false).is_discarded());

    host::Invocation call{"fuzz", std::move(*parsed), "main", "main"};
    auto object = host::args::object(call);
    if (!object) return 0;
    const nlohmann::json& fields = **object;
    for (const char* name : {"event", "label", "id", "value", "handler", "eventId"}) {
        if (auto text = host::args::string_field(fields, name)) fuzz::require(fields.at(name) == *text);
        if (auto flag = host::args::bool_field(fields, name)) fuzz::require(fields.at(name) == *flag);
        if (auto id = host::args::id_field(fields, name)) fuzz::require(*id < (std::uint64_t{1} << 53));
    }
    if (auto target = fields.find("target"); target != fields.end()) {
        if (auto parsed_target = host::EventTarget::from_json(*target)) {
            fuzz::require((parsed_target->kind == host::EventTarget::Kind::Any) ==
                          parsed_target->label.empty());
        }
    }
    if (auto event = host::args::string_field(fields, "event")) {
        (void)host::EventSystem::is_valid_event_name(*event);
    }
    return 0;
}
