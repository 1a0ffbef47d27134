/*
 * Converts between code points and their Punycode form. ASCII characters are written first,
 * followed by a '-' if there are any, then each other character as a variable-length number that
 * encodes both its value and its position. Encoder and decoder must change n, delta and bias in
 * lockstep, which is why they share adapt and threshold. Arithmetic is 32-bit, and overflow is
 * reported as nullopt.
 */
#include "url/punycode.hpp"

#include <cstdint>
#include <limits>

namespace veloria::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

// Chooses the next bias from the size of the last delta, so that similar deltas take few digits.
// num_points counts the characters including the new one and is therefore never 0.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
    delta = first_time ? delta / kDamp : delta / 2;
    delta += delta / num_points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    return std::nullopt;
}

// Clamps k - bias to 1..26; with bias 90, k = 108 gives 18. Testing k <= bias first avoids
// unsigned wraparound.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string out;
    for (char32_t c : input)
        if (c < 0x80) out += static_cast<char>(c);
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    // Written even when no other characters follow, so "abc" becomes "abc-"; the decoder splits at
    // the last '-'.
    if (basic > 0) out += '-';
    std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
    while (handled < input.size()) {
        std::uint32_t m = kMaxInt;
        for (char32_t c : input)
            if (c >= n && c < m) m = c;
        // Divides instead of multiplying so that the test itself cannot overflow.
        if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta == 0) return std::nullopt;
            if (c == n) {
                // For "bücher", delta is 124 * 6 + 1 = 745, which is written as the digits 10, 21
                // and 0, giving "bcher-kva".
                std::uint32_t q = delta;
                for (std::uint32_t k = kBase;; k += kBase) {
                    std::uint32_t t = threshold(k, bias);
                    if (q < t) break;
                    out += encode_digit(t + (q - t) % (kBase - t));
                    q = (q - t) / (kBase - t);
                }
                out += encode_digit(q);
                bias = adapt(delta, handled + 1, handled == basic);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
    std::u32string out;
    std::size_t b = input.rfind('-');
    // A '-' at index 0 is also treated as no separator, and then fails as an invalid digit.
    if (b == std::string_view::npos) b = 0;
    for (std::size_t j = 0; j < b; ++j) {
        if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
        out += static_cast<char32_t>(input[j]);
    }
    std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
    for (std::size_t in = b > 0 ? b + 1 : 0; in < input.size();) {
        std::uint32_t old_i = i, w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) return std::nullopt;
            auto digit = decode_digit(input[in++]);
            if (!digit) return std::nullopt;
            if (*digit > (kMaxInt - i) / w) return std::nullopt;
            i += *digit * w;
            std::uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            // Checked only when another digit must follow, since the last digit needs no larger
            // weight.
            if (w > kMaxInt / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        const auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMaxInt - n) return std::nullopt;
        // i holds value and position together: 745 with length 6 adds 124 to n, giving U+00FC, and
        // leaves position 1.
        n += i / length;
        i %= length;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        // Steps past the inserted character, so the next delta counts from the position after it.
        ++i;
    }
    return out;
}

}  // namespace veloria::url::detail
