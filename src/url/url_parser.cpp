// The basic URL parser: the state machine, with an optional base and state
// override.
#include "url/url.hpp"

#include <string>

#include "url/url_detail.hpp"

namespace veloria::url {
namespace {

using detail::is_ascii_alpha;
using detail::is_ascii_alphanumeric;
using detail::is_ascii_digit;
using detail::is_ascii_hex_digit;

constexpr int kEof = -1;

using detail::Outcome;

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// A drive counts when it fills a whole segment: "C:/x" and "C|" pass, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Lowers just the first argument, so the second must already be lower case.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (detail::ascii_lower(a[i]) != lower[i]) return false;
    return true;
}

bool is_single_dot_segment(std::string_view s) {
    return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

// Each dot may be plain or escaped, so ".%2E" climbs a level just as ".." does.
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ascii_case_insensitive(s, ".%2e") ||
           equals_ascii_case_insensitive(s, "%2e.") || equals_ascii_case_insensitive(s, "%2e%2e");
}

void shorten_path(Url& url) {
    auto& path = url.path;
    if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
}

// Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and would be
// trimmed away.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Input as the state machine sees it: well-formed UTF-8, trimmed when parsing
// afresh, with every tab and newline removed.
std::string prepare_input(std::string_view raw, bool trim) {
    if (trim) {
        while (!raw.empty() && is_c0_control_or_space(raw.front())) raw.remove_prefix(1);
        while (!raw.empty() && is_c0_control_or_space(raw.back())) raw.remove_suffix(1);
    }
    std::string input =
        detail::is_well_formed_utf8(raw) ? std::string(raw) : detail::to_well_formed_utf8(raw);
    std::erase_if(input, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return input;
}

// Holds one parse of one input. run() hands the byte at pointer_ to the function of the current
// state, which gathers text in buffer_, stores results in url_ and picks the next state. Because
// run() advances after each step, a state that wants its successor to see the same byte first
// moves pointer_ back by one. buffer_ is shared between states, so a hand-over must leave it empty
// unless the next state expects its content.
class Parser {
public:
    // The input is owned because remaining() and from_pointer() return views into it. base and url
    // are borrowed and must outlive the parser; url is filled in place, so fields set before a
    // failure stay set.
    Parser(std::string input, const Url* base, Url& url, State state_override)
        : input_(std::move(input)), base_(base), url_(url), override_(state_override),
          state_(state_override == State::None ? State::SchemeStart : state_override) {}

    Outcome run();
    const std::string& error() const { return error_; }

private:
    bool has_override() const { return override_ != State::None; }
    // An index outside the input yields kEof, including the -1 left by a step back from the first
    // byte.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof;
    }
    std::string_view remaining() const {
        std::size_t start = static_cast<std::size_t>(pointer_ + 1);
        return start <= input_.size() ? std::string_view(input_).substr(start) : std::string_view();
    }
    // Includes the current byte. pointer_ must lie between 0 and the input size, since substr
    // throws beyond it; callers therefore use this before they step back.
    std::string_view from_pointer() const {
        return std::string_view(input_).substr(static_cast<std::size_t>(pointer_));
    }
    Outcome fail(std::string reason) {
        error_ = std::move(reason);
        return Outcome::Failure;
    }
    // Runs the host parser on the buffer; false (with the reason kept) on failure.
    bool parse_buffer_as_host(std::string& host) {
        auto parsed = parse_host(buffer_, !url_.is_special());
        if (!parsed) {
            error_ = parsed.error().message;
            return false;
        }
        host = std::move(*parsed);
        return true;
    }

    // Each returns nullopt to go on, or how the whole parse ends.
    using Step = std::optional<Outcome>;
    Step scheme_start(int c);
    Step scheme(int c);
    Step no_scheme(int c);
    Step special_relative_or_authority(int c);
    Step path_or_authority(int c);
    Step relative(int c);
    Step relative_slash(int c);
    Step special_authority_slashes(int c);
    Step special_authority_ignore_slashes(int c);
    Step authority(int c);
    Step host(int c);
    Step port(int c);
    Step file(int c);
    Step file_slash(int c);
    Step file_host(int c);
    Step path_start(int c);
    Step path(int c);
    Step opaque_path(int c);
    Step query(int c);
    Step fragment(int c);

    std::string input_;
    const Url* base_;
    Url& url_;
    State override_;
    State state_;
    // Signed, since a step back at the first byte or a restart leaves it at -1 until run() adds
    // one.
    std::ptrdiff_t pointer_ = 0;
    std::string buffer_;
    // Set at the first '@' of the authority; from then on an empty host is an error.
    bool at_sign_seen_ = false;
    // Between '[' and ']' a ':' is part of an IPv6 address and does not start a port.
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::string error_;
};

Outcome Parser::run() {
    for (;;) {
        const int c = at(pointer_);
        Step step;
        switch (state_) {
            case State::SchemeStart: step = scheme_start(c); break;
            case State::Scheme: step = scheme(c); break;
            case State::NoScheme: step = no_scheme(c); break;
            case State::SpecialRelativeOrAuthority: step = special_relative_or_authority(c); break;
            case State::PathOrAuthority: step = path_or_authority(c); break;
            case State::Relative: step = relative(c); break;
            case State::RelativeSlash: step = relative_slash(c); break;
            case State::SpecialAuthoritySlashes: step = special_authority_slashes(c); break;
            case State::SpecialAuthorityIgnoreSlashes: step = special_authority_ignore_slashes(c); break;
            case State::Authority: step = authority(c); break;
            case State::Host:
            case State::Hostname: step = host(c); break;
            case State::Port: step = port(c); break;
            case State::File: step = file(c); break;
            case State::FileSlash: step = file_slash(c); break;
            case State::FileHost: step = file_host(c); break;
            case State::PathStart: step = path_start(c); break;
            case State::Path: step = path(c); break;
            case State::OpaquePath: step = opaque_path(c); break;
            case State::Query: step = query(c); break;
            case State::Fragment: step = fragment(c); break;
            case State::None: return fail("no parser state");
        }
        if (step) return *step;
        // Read again after the step. A state that stepped back at the end now sits on a real byte
        // or on -1, so the loop goes round once more and its successor sees kEof. The sign test is
        // needed because at(-1) is kEof too and would end the parse early.
        if (at(pointer_) == kEof && pointer_ >= 0) return Outcome::Done;
        ++pointer_;
    }
}

Parser::Step Parser::scheme_start(int c) {
    if (c != kEof && is_ascii_alpha(static_cast<char32_t>(c))) {
        buffer_ += detail::ascii_lower(static_cast<char>(c));
        state_ = State::Scheme;
    } else if (!has_override()) {
        // No leading letter means no scheme, so no_scheme() gets the same byte. Empty input goes
        // this way as well.
        state_ = State::NoScheme;
        --pointer_;
    } else {
        return fail("scheme must start with a letter");
    }
    return std::nullopt;
}

Parser::Step Parser::scheme(int c) {
    if (c != kEof && (is_ascii_alphanumeric(static_cast<char32_t>(c)) || c == '+' || c == '-' || c == '.')) {
        buffer_ += detail::ascii_lower(static_cast<char>(c));
        return std::nullopt;
    }
    if (c == ':') {
        if (has_override()) {
            // A change may not cross between special and non-special schemes, so "http" to "foo"
            // is Ignored and the URL stays as it was. The next checks refuse "file" for a URL with
            // credentials or a port, and a new scheme for a file URL with an empty host.
            const bool buffer_special = is_special_scheme(buffer_);
            if (url_.is_special() != buffer_special) return Outcome::Ignored;
            if ((url_.includes_credentials() || url_.port) && buffer_ == "file") return Outcome::Ignored;
            if (url_.scheme == "file" && url_.host && url_.host->empty()) return Outcome::Ignored;
        }
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        if (has_override()) {
            // The kept port may be the new scheme's default: http with port 443 changed to https
            // ends up with no port.
            if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
            return Outcome::Done;
        }
        // Order matters here. "file" is special too but has its own states, so it is tested first.
        // A base with the same special scheme lets "http:foo" resolve as a relative reference;
        // without one, an authority is expected. For other schemes a slash after the colon leads
        // to a path or authority, and anything else, as in "mailto:a@b", is an opaque path.
        if (url_.scheme == "file") {
            state_ = State::File;
        } else if (url_.is_special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (url_.is_special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
            state_ = State::PathOrAuthority;
            ++pointer_;
        } else {
            url_.has_opaque_path = true;
            url_.opaque_path.clear();
            url_.path.clear();
            state_ = State::OpaquePath;
        }
        return std::nullopt;
    }
    if (!has_override()) {
        buffer_.clear();
        state_ = State::NoScheme;
        // What looked like a scheme was not one, as in "a/b", so the input is read again: run()
        // adds one and no_scheme() starts at byte 0.
        pointer_ = -1;
        return std::nullopt;
    }
    return fail("scheme has an invalid code point");
}

Parser::Step Parser::no_scheme(int c) {
    // An opaque base path has no segments to resolve against, so the reference must start with
    // '#'; it then copies the base and gets a fragment of its own.
    if (!base_ || (base_->has_opaque_path && c != '#'))
        return fail(base_ ? "relative URL against a base with an opaque path" : "missing scheme");
    if (base_->has_opaque_path && c == '#') {
        url_.scheme = base_->scheme;
        url_.path = base_->path;
        url_.opaque_path = base_->opaque_path;
        url_.has_opaque_path = true;
        url_.query = base_->query;
        url_.fragment = "";
        state_ = State::Fragment;
    } else if (base_->scheme != "file") {
        state_ = State::Relative;
        --pointer_;
    } else {
        state_ = State::File;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_relative_or_authority(int c) {
    if (c == '/' && remaining().starts_with('/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
    } else {
        state_ = State::Relative;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::path_or_authority(int c) {
    if (c == '/') {
        state_ = State::Authority;
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::relative(int c) {
    if (!base_) return fail("relative URL without a base");  // reachable only through a state override
    url_.scheme = base_->scheme;
    if (c == '/') {
        state_ = State::RelativeSlash;
    } else if (url_.is_special() && c == '\\') {
        state_ = State::RelativeSlash;
    } else {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
            url_.query = "";
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        } else if (c != kEof) {
            url_.query.reset();
            // The reference replaces the last base segment: "c" against /a/b gives /a/c.
            shorten_path(url_);
            state_ = State::Path;
            --pointer_;
        }
    }
    return std::nullopt;
}

Parser::Step Parser::relative_slash(int c) {
    if (!base_) return fail("relative URL without a base");
    if (url_.is_special() && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        state_ = State::Authority;
    } else {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
        state_ = State::Path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_authority_slashes(int c) {
    if (c == '/' && remaining().starts_with('/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
    } else {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
        state_ = State::Authority;
        --pointer_;
    }
    return std::nullopt;
}

// Text may be credentials or a host until an '@' or the end of the authority decides it, so it
// waits in buffer_. At '@' it moves into username and password; at the end, what is left is the
// host, which host() reads again.
Parser::Step Parser::authority(int c) {
    if (c == '@') {
        // The earlier '@' belonged to the credentials after all. In "a@b@h" the second '@' finds
        // "b" in the buffer and "%40b" is appended, giving the user name "a%40b".
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char b : buffer_) {
            if (b == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            std::string& target = password_token_seen_ ? url_.password : url_.username;
            detail::append_percent_encoded_byte(target, static_cast<unsigned char>(b), EncodeSet::Userinfo);
        }
        buffer_.clear();
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
        if (at_sign_seen_ && buffer_.empty()) return fail("credentials without a host");
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::Host;
    } else {
        buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
}

Parser::Step Parser::host(int c) {
    if (has_override() && url_.scheme == "file") {
        --pointer_;
        state_ = State::FileHost;
    } else if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return fail("missing host");
        // Rejected before url_.host is touched. A host override, by contrast, goes on to read the
        // port.
        if (override_ == State::Hostname) return fail("hostname must not carry a port");
        std::string host;
        if (!parse_buffer_as_host(host)) return Outcome::Failure;
        url_.host = std::move(host);
        buffer_.clear();
        state_ = State::Port;
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
        --pointer_;
        if (url_.is_special() && buffer_.empty()) return fail("missing host");
        if (has_override() && buffer_.empty() && (url_.includes_credentials() || url_.port))
            return fail("host cannot be emptied while credentials or a port remain");
        std::string host;
        if (!parse_buffer_as_host(host)) return Outcome::Failure;
        url_.host = std::move(host);
        buffer_.clear();
        state_ = State::PathStart;
        if (has_override()) return Outcome::Done;
    } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
}

Parser::Step Parser::port(int c) {
    if (c != kEof && is_ascii_digit(static_cast<char32_t>(c))) {
        buffer_ += static_cast<char>(c);
        return std::nullopt;
    }
    // With an override, a non-digit ends the port, so "8080abc" sets 8080; in a full parse the
    // same text fails.
    if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\') || has_override()) {
        if (!buffer_.empty()) {
            std::uint32_t value = 0;
            for (char d : buffer_) {
                value = value * 10 + static_cast<std::uint32_t>(d - '0');
                // Testing after each digit keeps value at 655359 or less, so a long run of digits
                // cannot overflow it.
                if (value > 65535) return fail("port is out of range");
            }
            const auto port = static_cast<std::uint16_t>(value);
            if (default_port(url_.scheme) == port) {
                url_.port.reset();
            } else {
                url_.port = port;
            }
            buffer_.clear();
            if (has_override()) return Outcome::Done;
        }
        if (has_override()) return fail("port is not a number");
        state_ = State::PathStart;
        --pointer_;
        return std::nullopt;
    }
    return fail("port is not a number");
}

Parser::Step Parser::file(int c) {
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
    } else if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
            url_.query = "";
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        } else if (c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
                shorten_path(url_);
            } else {
                url_.path.clear();
            }
            state_ = State::Path;
            --pointer_;
        }
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::file_slash(int c) {
    if (c == '/' || c == '\\') {
        state_ = State::FileHost;
    } else {
        if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(from_pointer()) &&
                !base_->path.empty() && is_normalized_windows_drive_letter(base_->path[0])) {
                url_.path.push_back(base_->path[0]);
            }
        }
        state_ = State::Path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::file_host(int c) {
    if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --pointer_;
        if (!has_override() && is_windows_drive_letter(buffer_)) {
            // The drive letter stays in the buffer and becomes the first path segment.
            state_ = State::Path;
        } else if (buffer_.empty()) {
            url_.host = "";
            if (has_override()) return Outcome::Done;
            state_ = State::PathStart;
        } else {
            std::string host;
            if (!parse_buffer_as_host(host)) return Outcome::Failure;
            if (host == "localhost") host.clear();
            url_.host = std::move(host);
            if (has_override()) return Outcome::Done;
            buffer_.clear();
            state_ = State::PathStart;
        }
    } else {
        buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
}

Parser::Step Parser::path_start(int c) {
    if (url_.is_special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') --pointer_;
    } else if (!has_override() && c == '?') {
        url_.query = "";
        state_ = State::Query;
    } else if (!has_override() && c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
    } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') --pointer_;
    } else if (has_override() && !url_.host) {
        url_.path.emplace_back();
    }
    return std::nullopt;
}

Parser::Step Parser::path(int c) {
    const bool slash = c == '/' || (url_.is_special() && c == '\\');
    // With an override, '?' and '#' do not end the segment but go to the encoder like other bytes.
    if (c == kEof || slash || (!has_override() && (c == '?' || c == '#'))) {
        if (is_double_dot_segment(buffer_)) {
            shorten_path(url_);
            // After a slash the next segment fills this place. Otherwise an empty segment keeps
            // the trailing slash: "/a/b/.." becomes "a" and "", that is "/a/".
            if (!slash) url_.path.emplace_back();
        } else if (is_single_dot_segment(buffer_)) {
            if (!slash) url_.path.emplace_back();
        } else {
            // shorten_path() recognises a drive by its colon, so "C|" has to be rewritten before
            // it is stored.
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
        }
        buffer_.clear();
        if (c == '?') {
            url_.query = "";
            state_ = State::Query;
        }
        if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        }
    } else {
        detail::append_percent_encoded_byte(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
    }
    return std::nullopt;
}

Parser::Step Parser::opaque_path(int c) {
    if (c == '?') {
        url_.query = "";
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
    } else if (c == ' ') {
        // A space right before a query or fragment would be lost to trimming
        // when the URL is parsed again, so it is kept as "%20".
        const std::string_view rest = remaining();
        url_.opaque_path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
    } else if (c != kEof) {
        detail::append_percent_encoded_byte(url_.opaque_path, static_cast<unsigned char>(c), EncodeSet::C0Control);
    }
    return std::nullopt;
}

// Bytes are gathered raw and encoded together at the end, with a set that depends on the scheme. A
// bare '?' leaves an empty query, not an absent one.
Parser::Step Parser::query(int c) {
    if ((!has_override() && c == '#') || c == kEof) {
        const EncodeSet set = url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
        if (!url_.query) url_.query.emplace();
        detail::append_percent_encoded(*url_.query, buffer_, set);
        buffer_.clear();
        if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        }
    } else {
        buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
}

// A further '#' is an ordinary byte here, since just the end of input ends a fragment.
Parser::Step Parser::fragment(int c) {
    if (c != kEof) {
        if (!url_.fragment) url_.fragment.emplace();
        detail::append_percent_encoded_byte(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
    }
    return std::nullopt;
}

}  // namespace

// Serves full parses and, through state_override, changes to a single part; trimming applies to
// full parses alone. error is written on Failure if it is not null, and left untouched for Done
// and Ignored.
Outcome detail::run_parser(std::string_view input, const Url* base, Url& url, State state_override,
                           std::string* error) {
    Parser parser(prepare_input(input, state_override == State::None), base, url, state_override);
    Outcome outcome = parser.run();
    if (outcome == Outcome::Failure && error) *error = parser.error();
    return outcome;
}

}  // namespace veloria::url
