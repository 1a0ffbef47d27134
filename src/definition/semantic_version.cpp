/*
 * Parses version text strictly into three numbers and two identifier lists, and writes such a
 * value back as text. Parsing cuts the build metadata off first, then the pre-release, splits what
 * remains at the dots, and only then checks each piece. The first piece that fails ends the parse
 * with an error quoting the whole input. Pieces are views into the caller's text until they are
 * copied into the result.
 */
#include "definition/semantic_version.hpp"

#include <limits>

namespace veloria::definition {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text as well, so callers deal with emptiness themselves.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !all_digits(text))
        return make_error(std::string(what) + " is not a number: \"" + std::string(text) + "\"");
    // "0" alone is valid; "01" is not.
    if (text.size() > 1 && text[0] == '0')
        return make_error(std::string(what) + " has a leading zero: \"" + std::string(text) + "\"");
    std::uint64_t value = 0;
    for (char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying, because unsigned overflow would wrap silently. The largest
        // value is 18446744073709551615: with 1844674407370955161 read so far, a final 5 still
        // fits, but for a final 6 the limit drops to 1844674407370955160 and the number is
        // refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return make_error(std::string(what) + " is too large: \"" + std::string(text) + "\"");
        value = value * 10 + digit;
    }
    return value;
}

// Splits dot-separated identifiers; numeric pre-release identifiers may not
// carry leading zeros, build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release" : "build metadata";
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches "a..b", a trailing dot and wholly empty text, which still yields one empty part.
        // That is how "1.0.0-" and "1.0.0+" are refused.
        if (part.empty()) return make_error(std::string(what) + " has an empty identifier");
        for (char c : part)
            if (!is_identifier_char(c))
                return make_error(std::string(what) + " has an invalid character in \"" +
                                  std::string(part) + "\"");
        // Only purely numeric identifiers are affected: "01" is refused, while "0" and "01a" pass.
        if (pre_release && part.size() > 1 && part[0] == '0' && all_digits(part))
            return make_error("pre-release identifier has a leading zero: \"" + std::string(part) + "\"");
        out.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

std::string SemanticVersion::to_string() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // The first identifier brings the "-" and later ones a dot, so "rc" and "1" give "-rc.1"; an
    // empty list adds nothing.
    for (std::size_t i = 0; i < pre_release.size(); ++i) out += (i == 0 ? "-" : ".") + pre_release[i];
    for (std::size_t i = 0; i < build.size(); ++i) out += (i == 0 ? "+" : ".") + build[i];
    return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    const auto fail = [&](const std::string& why) {
        return make_error("invalid version \"" + std::string(text) + "\": " + why);
    };

    std::string_view core = text;
    std::string_view pre;
    std::string_view build;
    // These flags tell "1.0.0-", whose pre-release is present but empty and thus an error, from
    // "1.0.0", which has none.
    bool has_pre = false;
    bool has_build = false;
    // Build metadata starts at the first "+"; a "-" before it starts the pre-release.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    // Searches only what is left after the "+" was cut, so dashes in build metadata do no harm.
    // "1.2.3-rc.1+b-7" gives build "b-7", pre-release "rc.1" and core "1.2.3".
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }

    std::string_view parts[3];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = core.find('.', start);
        if (count == 3) return fail("more than three numbers");
        parts[count++] = core.substr(start, dot == std::string_view::npos ? std::string_view::npos
                                                                           : dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Catches too few pieces, such as "1.2". "1..3" does have three, and its empty middle is
    // refused by parse_number.
    if (count != 3) return fail("expected major.minor.patch");

    SemanticVersion version;
    // Fields and names follow the order of the split pieces, as one index serves all three arrays.
    std::uint64_t* const fields[3] = {&version.major, &version.minor, &version.patch};
    const std::string_view names[3] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto number = parse_number(parts[i], names[i]);
        if (!number) return fail(number.error().message);
        *fields[i] = number.value();
    }
    if (has_pre) {
        auto ids = parse_identifiers(pre, true);
        if (!ids) return fail(ids.error().message);
        version.pre_release = std::move(ids).value();
    }
    if (has_build) {
        auto ids = parse_identifiers(build, false);
        if (!ids) return fail(ids.error().message);
        version.build = std::move(ids).value();
    }
    return version;
}

}  // namespace veloria::definition
