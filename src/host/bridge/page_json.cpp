/*
 * Parses JSON through a SAX handler that counts open containers and forwards each event to
 * nlohmann's DOM builder. Both parse_page_json overloads share one template, which turns a failed
 * parse into either a depth error or a syntax error, depending on the flag the handler left
 * behind.
 */
#include "host/bridge/page_json.hpp"

#include <string>

namespace veloria::host {
namespace {

using Json = nlohmann::json;

// nlohmann's own DOM builder behind a depth count: the parse stops at the
// first container past the bound instead of building it.
class BoundedDomBuilder final : public Json::json_sax_t {
public:
    // The false turns off exceptions in the DOM builder, so a syntax error comes back as a false
    // return from the parse.
    BoundedDomBuilder(Json& root, std::size_t max_depth) : dom_(root, false), max_depth_(max_depth) {}

    bool too_deep() const { return too_deep_; }

    bool null() override { return dom_.null(); }
    bool boolean(bool value) override { return dom_.boolean(value); }
    bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) override {
        return dom_.number_float(value, text);
    }
    bool string(string_t& value) override { return dom_.string(value); }
    bool binary(binary_t& value) override { return dom_.binary(value); }
    bool start_object(std::size_t elements) override {
        // The count comes first: when enter refuses, the DOM builder never sees the container, and
        // the false return ends the parse.
        return enter() && dom_.start_object(elements);
    }
    bool key(string_t& value) override { return dom_.key(value); }
    bool end_object() override {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t elements) override { return enter() && dom_.start_array(elements); }
    bool end_array() override {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        return dom_.parse_error(position, token, error);
    }

private:
    bool enter() {
        // Counts containers open at once, not in total: [[],[]] reaches 2. With a bound of 128 the
        // 128th level passes and the 129th stops the parse; one envelope level moves both up by
        // one.
        if (++depth_ <= max_depth_) return true;
        too_deep_ = true;
        return false;
    }

    // Writes into the caller's root by reference, so root must outlive the builder.
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

template <typename Iterator>
Result<Json> parse_bounded(Iterator first, Iterator last, std::string_view what,
                           std::size_t envelope_levels) {
    // No arguments, as most calls have: nothing for the parser to do.
    if (last - first == 2 && first[0] == '{' && first[1] == '}') return Json::object();
    Json root;
    BoundedDomBuilder builder(root, kMaxJsonDepth + envelope_levels);
    // Text left over after the first complete value also fails here, since sax_parse is strict by
    // default.
    if (Json::sax_parse(first, last, &builder)) return root;
    if (builder.too_deep()) {
        // Names the bound without the envelope levels, as those belong to the transport and not to
        // the arguments.
        return make_error("the arguments are nested more than " + std::to_string(kMaxJsonDepth) +
                          " levels deep");
    }
    return make_error(std::string(what) + " is not valid JSON");
}

}  // namespace

Result<nlohmann::json> parse_page_json(std::string_view text, std::string_view what,
                                       std::size_t envelope_levels) {
    return parse_bounded(text.begin(), text.end(), what, envelope_levels);
}

Result<nlohmann::json> parse_page_json(std::span<const std::uint8_t> bytes, std::string_view what,
                                       std::size_t envelope_levels) {
    return parse_bounded(bytes.begin(), bytes.end(), what, envelope_levels);
}

// The type test also turns away whole floats, so 1.0 gives nothing, as do -1 and 9007199254740992
// (2^53); 9007199254740991 still passes.
std::optional<std::uint64_t> page_integer(const nlohmann::json& value) {
    // nlohmann keeps non-negative integers as unsigned, negative ones as signed.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= kMaxPageInteger) {
        return value.get<std::uint64_t>();
    }
    return std::nullopt;
}

}  // namespace veloria::host
