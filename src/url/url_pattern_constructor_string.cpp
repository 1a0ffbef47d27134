// "parse a constructor string": splits "https://*.example.com/:path*" into
// the components of an init dictionary, without canonicalising them.
#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

namespace {

// Init and Authority only scan ahead: the parser leaves both by rewinding and reading the same
// tokens again in a state that records them. The other states before Done each collect one field
// of the result.
enum class St { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search,
                Hash, Done };

class ConstructorStringParser {
public:
    // Decoded up front because Token::index counts code points, and component_string() cuts input_
    // by those indexes.
    explicit ConstructorStringParser(std::string_view input) : input_(to_code_points(input)) {}

    Result<UrlPatternInit> run() {
        auto tokens = tokenize(input_, TokenizePolicy::Lenient);
        if (!tokens) return tokens.error();
        tokens_ = std::move(tokens.value());
        while (index_ < tokens_.size()) {
            // Reset on each pass, because change_state() and rewind() set it to 0 after placing
            // index_ themselves; a further step would then skip a token.
            increment_ = 1;
            if (tokens_[index_].type == TokenType::End) {
                // No protocol suffix turned up, so the string is relative. Its first token decides
                // the component: "#top" is a hash, "?q" a search, and anything else, the empty
                // string included, a pathname.
                if (state_ == St::Init) {
                    rewind();
                    if (is_hash_prefix())
                        change_state(St::Hash, 1);
                    else if (is_search_prefix())
                        change_state(St::Search, 1);
                    else
                        change_state(St::Pathname, 0);
                    index_ += increment_;
                    continue;
                }
                // The authority ran to the end of the input without an '@', so there is no
                // userinfo and the same tokens are read again as a hostname.
                if (state_ == St::Authority) {
                    rewind();
                    state_ = St::Hostname;
                    index_ += increment_;
                    continue;
                }
                change_state(St::Done, 0);
                break;
            }
            // Delimiters inside "{...}" belong to the pattern text, so tokens are skipped until
            // the depth is back at 0. The closing token that gets there still goes on to the
            // switch.
            if (tokens_[index_].type == TokenType::Open) {
                ++group_depth_;
                index_ += increment_;
                continue;
            }
            if (group_depth_ > 0) {
                if (tokens_[index_].type == TokenType::Close) {
                    --group_depth_;
                } else {
                    index_ += increment_;
                    continue;
                }
            }
            switch (state_) {
                case St::Init:
                    // A ':' outside a group shows that the string starts with a protocol.
                    // Rewinding lets the Protocol state walk up to the same ':' again and record
                    // what precedes it.
                    if (is_protocol_suffix()) {
                        rewind();
                        state_ = St::Protocol;
                    }
                    break;
                case St::Protocol:
                    if (is_protocol_suffix()) {
                        // Must run before change_state(), which moves component_start_ and index_,
                        // the bounds of the protocol text compiled here.
                        if (auto r = compute_protocol_matches_special_scheme(); !r) return r.error();
                        St next = St::Pathname;
                        // Skips the ':' alone, or "://" as three tokens. A special scheme gets an
                        // authority even without the two slashes; with any other scheme the rest
                        // is a pathname.
                        std::size_t skip = 1;
                        if (next_is_authority_slashes()) {
                            next = St::Authority;
                            skip = 3;
                        } else if (protocol_matches_special_) {
                            next = St::Authority;
                        }
                        change_state(next, skip);
                    }
                    break;
                case St::Authority:
                    // Whether userinfo exists has to be settled before any ':' is interpreted, or
                    // the port colon in "example.com:8080" could be taken for the start of a
                    // password.
                    if (is_char(index_, U'@')) {
                        rewind();
                        state_ = St::Username;
                    } else if (is_char(index_, U'/') || is_search_prefix() || is_hash_prefix()) {
                        rewind();
                        state_ = St::Hostname;
                    }
                    break;
                case St::Username:
                    if (is_char(index_, U':'))
                        change_state(St::Password, 1);
                    else if (is_char(index_, U'@'))
                        change_state(St::Hostname, 1);
                    break;
                case St::Password:
                    if (is_char(index_, U'@')) change_state(St::Hostname, 1);
                    break;
                case St::Hostname:
                    // Colons between brackets are part of an IPv6 address: in "[::1]:8080" only
                    // the last one, read at depth 0, starts the port.
                    if (is_char(index_, U'['))
                        ++ipv6_depth_;
                    else if (is_char(index_, U']'))
                        --ipv6_depth_;
                    else if (is_char(index_, U':') && ipv6_depth_ == 0)
                        change_state(St::Port, 1);
                    else if (is_char(index_, U'/'))
                        change_state(St::Pathname, 0);
                    else if (is_search_prefix())
                        change_state(St::Search, 1);
                    else if (is_hash_prefix())
                        change_state(St::Hash, 1);
                    break;
                case St::Port:
                    if (is_char(index_, U'/'))
                        change_state(St::Pathname, 0);
                    else if (is_search_prefix())
                        change_state(St::Search, 1);
                    else if (is_hash_prefix())
                        change_state(St::Hash, 1);
                    break;
                case St::Pathname:
                    if (is_search_prefix())
                        change_state(St::Search, 1);
                    else if (is_hash_prefix())
                        change_state(St::Hash, 1);
                    break;
                case St::Search:
                    if (is_hash_prefix()) change_state(St::Hash, 1);
                    break;
                case St::Hash:
                case St::Done:
                    break;
            }
            index_ += increment_;
        }
        // A hostname without a port means the scheme's default port, which is written as an empty
        // string. Leaving it absent would say that the port was not specified at all.
        if (result_.hostname && !result_.port) result_.port = std::string();
        return std::move(result_);
    }

private:
    // Gives nullptr for Init, Authority and Done, which is how change_state() knows there is
    // nothing to store.
    std::optional<std::string>* field(St s) {
        switch (s) {
            case St::Protocol: return &result_.protocol;
            case St::Username: return &result_.username;
            case St::Password: return &result_.password;
            case St::Hostname: return &result_.hostname;
            case St::Port: return &result_.port;
            case St::Pathname: return &result_.pathname;
            case St::Search: return &result_.search;
            case St::Hash: return &result_.hash;
            default: return nullptr;
        }
    }

    // Stores the text from component_start_ up to the current token, then moves past `skip`
    // delimiter tokens. The store comes first because component_string() reads both positions. A
    // skip of 0 keeps the delimiter, as with the '/' that opens a pathname.
    void change_state(St next, std::size_t skip) {
        if (auto* f = field(state_)) *f = component_string();
        if (state_ != St::Init && next != St::Done) {
            auto in = [](St s, std::initializer_list<St> set) {
                for (St x : set)
                    if (x == s) return true;
                return false;
            };
            if (in(state_, {St::Protocol, St::Authority, St::Username, St::Password}) &&
                in(next, {St::Port, St::Pathname, St::Search, St::Hash}) && !result_.hostname)
                result_.hostname = std::string();
            if (in(state_, {St::Protocol, St::Authority, St::Username, St::Password, St::Hostname,
                            St::Port}) &&
                in(next, {St::Search, St::Hash}) && !result_.pathname)
                result_.pathname = protocol_matches_special_ ? "/" : "";
            if (in(state_, {St::Protocol, St::Authority, St::Username, St::Password, St::Hostname,
                            St::Port, St::Pathname}) &&
                next == St::Hash && !result_.search)
                result_.search = std::string();
        }
        state_ = next;
        index_ += skip;
        component_start_ = index_;
        increment_ = 0;
    }

    void rewind() {
        index_ = component_start_;
        increment_ = 0;
    }

    // Lets lookahead run past the end by answering with the last token. The token list must not be
    // empty.
    const Token& safe_token(std::size_t i) const {
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }

    bool is_char(std::size_t i, char32_t c) const {
        const Token& t = safe_token(i);
        if (t.value.size() != 1 || t.value[0] != c) return false;
        return t.type == TokenType::Char || t.type == TokenType::EscapedChar ||
               t.type == TokenType::InvalidChar;
    }

    bool is_protocol_suffix() const { return is_char(index_, U':'); }
    bool is_hash_prefix() const { return is_char(index_, U'#'); }
    bool next_is_authority_slashes() const {
        return is_char(index_ + 1, U'/') && is_char(index_ + 2, U'/');
    }
    // A '?' can also be a modifier. After a name, regexp, '}' or '*' it makes that item optional,
    // as in "/:id?"; anywhere else, or as the first token, it starts the search.
    bool is_search_prefix() const {
        if (is_char(index_, U'?')) return true;
        const Token& t = tokens_[index_];
        if (t.value.size() != 1 || t.value[0] != U'?') return false;
        if (index_ == 0) return true;
        TokenType prev = safe_token(index_ - 1).type;
        return !(prev == TokenType::Name || prev == TokenType::Regexp ||
                 prev == TokenType::Close || prev == TokenType::Asterisk);
    }

    std::string component_string() const {
        std::size_t start = safe_token(component_start_).index;
        std::size_t end = tokens_[index_].index;
        return to_utf8(std::u32string_view(input_).substr(start, end - start));
    }

    // The protocol may itself be a pattern, such as "http{s}?", so it is compiled and tested
    // against the special schemes instead of being compared as text. A protocol that fails to
    // compile ends the whole parse with that error.
    Result<void> compute_protocol_matches_special_scheme() {
        auto component = Component::compile(component_string(), canonicalize_protocol,
                                            kDefaultOptions);
        if (!component) return component.error();
        protocol_matches_special_ = component->matches_special_scheme();
        return {};
    }

    std::u32string input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    // Both positions are token indexes, not offsets into input_. component_start_ is where the
    // current component begins and where rewind() returns to.
    std::size_t component_start_ = 0, index_ = 0, increment_ = 1;
    std::size_t group_depth_ = 0;
    std::ptrdiff_t ipv6_depth_ = 0;
    bool protocol_matches_special_ = false;
    St state_ = St::Init;
};

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
    return ConstructorStringParser(input).run();
}

}  // namespace veloria::url::pattern
