// Build-time generator of the domain-to-ASCII tables: asks ICU's UTS #46 data
// and character properties about every code point and writes a C++ source
// with the property records and the ranges that use them, the runs of code
// points with a decomposition, one shared pool of decompositions, and the
// canonical composition pairs.
// It runs on the build machine (natively, also for the cross build), so the
// program itself needs no ICU.
//
//   idna_tables_gen <output.cpp>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Keep in step with url/idna_tables.hpp.
enum Status { kValid, kMapped, kIgnored, kDisallowed, kDeviation };
enum Bidi { kL, kR, kAL, kAN, kEN, kES, kCS, kET, kON, kBN, kNSM, kOtherBidi };
enum Joining { kJoinU, kJoinC, kJoinD, kJoinL, kJoinR, kJoinT };

// Where UTS #46 data newer than ICU's differs (its version 15.1 changes),
// so that results follow the current standard and the web's tests.
constexpr std::pair<UChar32, UChar32> kNewerMappings[] = {
    {0x1E9E, 0x00DF},  // capital sharp s maps to sharp s, not to "ss"
    {0x04C0, 0x04CF},  // Cyrillic palochka maps to its small form
    {0x2183, 0x2184},  // reversed Roman numeral one hundred
    {0x2F868, 0x36FC},
};

// Format characters that UTS #46 15.1 ignores where ICU's data disallows them.
constexpr std::pair<UChar32, UChar32> kNewerIgnored[] = {
    {0x180E, 0x180E},    // Mongolian vowel separator
    {0x206A, 0x206F},    // deprecated format characters
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
};

bool newer_ignored(UChar32 c) {
    for (auto [first, last] : kNewerIgnored)
        if (c >= first && c <= last) return true;
    return false;
}

const UNormalizer2* g_uts46 = nullptr;
const UNormalizer2* g_uts46_decompose = nullptr;
const UNormalizer2* g_nfc = nullptr;

std::vector<UChar32> normalize(const UNormalizer2* n, const std::vector<UChar32>& in) {
    std::u16string s;
    for (UChar32 c : in) {
        UChar u[2];
        int32_t k = 0;
        U16_APPEND_UNSAFE(u, k, c);
        s.append(reinterpret_cast<const char16_t*>(u), k);
    }
    UChar out[256];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t m = unorm2_normalize(n, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                                       out, 256, &error);
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "normalization failed: %s\n", u_errorName(error));
        std::exit(1);
    }
    std::vector<UChar32> result;
    for (int32_t i = 0; i < m;) {
        UChar32 c;
        U16_NEXT(out, i, m, c);
        result.push_back(c);
    }
    return result;
}

bool is_hangul_syllable(UChar32 c) { return c >= 0xAC00 && c <= 0xD7A3; }

Bidi bidi_of(UChar32 c) {
    switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT: return kL;
        case U_RIGHT_TO_LEFT: return kR;
        case U_RIGHT_TO_LEFT_ARABIC: return kAL;
        case U_ARABIC_NUMBER: return kAN;
        case U_EUROPEAN_NUMBER: return kEN;
        case U_EUROPEAN_NUMBER_SEPARATOR: return kES;
        case U_COMMON_NUMBER_SEPARATOR: return kCS;
        case U_EUROPEAN_NUMBER_TERMINATOR: return kET;
        case U_OTHER_NEUTRAL: return kON;
        case U_BOUNDARY_NEUTRAL: return kBN;
        case U_DIR_NON_SPACING_MARK: return kNSM;
        default: return kOtherBidi;
    }
}

Joining joining_of(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE)) {
        case U_JT_JOIN_CAUSING: return kJoinC;
        case U_JT_DUAL_JOINING: return kJoinD;
        case U_JT_LEFT_JOINING: return kJoinL;
        case U_JT_RIGHT_JOINING: return kJoinR;
        case U_JT_TRANSPARENT: return kJoinT;
        default: return kJoinU;
    }
}

struct Entry {
    int status, ccc, bidi, joining, mark;
    std::vector<UChar32> decomposition;  // empty: the code point itself
    bool operator==(const Entry&) const = default;
};

Entry entry_of(UChar32 c, const std::map<UChar32, UChar32>& newer) {
    Entry e{kValid, u_getCombiningClass(c), bidi_of(c), joining_of(c),
            (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ? 1 : 0, {}};
    if (c < 0x80) return e;  // ASCII is handled by the code, not the table
    std::vector<UChar32> mapped;
    if (newer_ignored(c)) {
        e.status = kIgnored;
        return e;
    }
    if (auto it = newer.find(c); it != newer.end()) {
        mapped = {it->second};
    } else {
        mapped = normalize(g_uts46, {c});
    }
    bool disallowed = (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD;
    for (UChar32 m : mapped) disallowed = disallowed || m == 0xFFFD;
    if (disallowed) {
        e.status = kDisallowed;
        return e;
    }
    if (mapped.empty()) {
        e.status = kIgnored;
        return e;
    }
    if (mapped == std::vector<UChar32>{c}) {
        e.status = (c == 0x00DF || c == 0x03C2 || c == 0x200C || c == 0x200D) ? kDeviation : kValid;
    } else {
        e.status = kMapped;
    }
    if (!is_hangul_syllable(c)) {
        std::vector<UChar32> decomposed = normalize(g_uts46_decompose, mapped);
        if (decomposed != std::vector<UChar32>{c}) e.decomposition = decomposed;
    }
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: idna_tables_gen <output.cpp>\n");
        return 2;
    }
    UErrorCode error = U_ZERO_ERROR;
    g_uts46 = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &error);
    g_uts46_decompose = unorm2_getInstance(nullptr, "uts46", UNORM2_DECOMPOSE, &error);
    g_nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "ICU has no UTS #46 data: %s\n", u_errorName(error));
        return 1;
    }
    const std::map<UChar32, UChar32> newer(std::begin(kNewerMappings), std::end(kNewerMappings));

    // Distinct property records, ranges of code points sharing one, and the
    // code points whose mapping decomposes to something else.
    std::vector<std::tuple<int, int, int, int, int>> records;
    std::map<std::tuple<int, int, int, int, int>, std::size_t> record_index;
    std::vector<std::pair<UChar32, std::size_t>> ranges;
    std::vector<std::pair<UChar32, std::vector<UChar32>>> mappings;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        Entry e = entry_of(c, newer);
        const auto key = std::make_tuple(e.status, e.ccc, e.bidi, e.joining, e.mark);
        auto [it, added] = record_index.try_emplace(key, records.size());
        if (added) records.push_back(key);
        if (ranges.empty() || ranges.back().second != it->second) ranges.emplace_back(c, it->second);
        if (!e.decomposition.empty()) mappings.emplace_back(c, std::move(e.decomposition));
    }
    if (records.size() > 256) {
        std::fprintf(stderr, "%zu property records do not fit one byte\n", records.size());
        return 1;
    }

    // Runs of consecutive code points whose decompositions have one length,
    // each run's decompositions back to back in the pool, and a run whose
    // sequence the pool already holds (fullwidth and mathematical letters)
    // pointing there.
    struct Run {
        UChar32 first;
        std::size_t count, length, offset;
    };
    std::vector<Run> runs;
    std::vector<std::vector<UChar32>> run_text;
    for (const auto& [c, d] : mappings) {
        if (d.size() > 31) {
            std::fprintf(stderr, "U+%04X decomposes to %zu code points, over 31\n", static_cast<unsigned>(c),
                         d.size());
            return 1;
        }
        Run* last = runs.empty() ? nullptr : &runs.back();
        if (last != nullptr && c == last->first + static_cast<UChar32>(last->count) && d.size() == last->length &&
            last->count < 0xFFFF) {
            ++last->count;
        } else {
            runs.push_back({c, 1, d.size(), 0});
            run_text.emplace_back();
        }
        run_text.back().insert(run_text.back().end(), d.begin(), d.end());
    }
    std::vector<UChar32> pool;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& text = run_text[i];
        auto at = std::search(pool.begin(), pool.end(), text.begin(), text.end());
        runs[i].offset = static_cast<std::size_t>(at - pool.begin());
        if (at == pool.end()) pool.insert(pool.end(), text.begin(), text.end());
    }
    if (pool.size() > 0xFFFF) {
        std::fprintf(stderr, "the decomposition pool (%zu) outgrew 16-bit offsets\n", pool.size());
        return 1;
    }

    // Canonical compositions, without exclusions; Hangul is computed.
    std::vector<std::tuple<UChar32, UChar32, UChar32>> pairs;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (is_hangul_syllable(c)) continue;
        UChar raw[8];
        UErrorCode e = U_ZERO_ERROR;
        const int32_t n = unorm2_getRawDecomposition(g_nfc, c, raw, 8, &e);
        if (U_FAILURE(e) || n <= 0) continue;
        std::vector<UChar32> parts;
        for (int32_t i = 0; i < n;) {
            UChar32 x;
            U16_NEXT(raw, i, n, x);
            parts.push_back(x);
        }
        if (parts.size() == 2 && unorm2_composePair(g_nfc, parts[0], parts[1]) == c)
            pairs.emplace_back(parts[0], parts[1], c);
    }
    std::sort(pairs.begin(), pairs.end());

    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    std::fprintf(out,
                 "// Generated at build time by idna_tables_gen from ICU's UTS #46 data\n"
                 "// (Unicode %d.%d.%d); do not edit.\n"
                 "#include \"url/idna_tables.hpp\"\n\nnamespace veloria::url::detail::generated {\n\n",
                 unicode[0], unicode[1], unicode[2]);
    std::fprintf(out, "const PropertyRecord kPropertyRecords[] = {\n");
    for (const auto& [status, ccc, bidi, joining, mark] : records)
        std::fprintf(out, "    {%d, %d, %d, %d, %d},\n", status, ccc, bidi, joining, mark);
    std::fprintf(out, "};\n\nconst std::uint32_t kPropertyRanges[] = {\n");
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::fprintf(out, "%s0x%X,%s", i % 8 == 0 ? "    " : "",
                     static_cast<unsigned>(ranges[i].first) << 8 | static_cast<unsigned>(ranges[i].second),
                     i % 8 == 7 ? "\n" : " ");
    std::fprintf(out, "\n};\nconst std::size_t kPropertyRangeCount = %zu;\n\n", ranges.size());
    std::fprintf(out, "const MappingRun kMappingRuns[] = {\n");
    for (const Run& r : runs)
        std::fprintf(out, "    {0x%X, %zu, %zu},\n", static_cast<unsigned>(r.first) << 5 | static_cast<unsigned>(r.length),
                     r.count, r.offset);
    std::fprintf(out, "};\nconst std::size_t kMappingRunCount = %zu;\n\n", runs.size());
    std::fprintf(out, "const char32_t kDecompositions[] = {\n");
    for (std::size_t i = 0; i < pool.size(); ++i)
        std::fprintf(out, "%s0x%X,%s", i % 12 == 0 ? "    " : "", static_cast<unsigned>(pool[i]),
                     i % 12 == 11 ? "\n" : " ");
    std::fprintf(out, "0};\n\nconst Composition kCompositions[] = {\n");
    for (const auto& [a, b, c] : pairs)
        std::fprintf(out, "    {0x%X, 0x%X, 0x%X},\n", static_cast<unsigned>(a), static_cast<unsigned>(b),
                     static_cast<unsigned>(c));
    std::fprintf(out, "};\nconst std::size_t kCompositionCount = %zu;\n\n}  // namespace veloria::url::detail::generated\n",
                 pairs.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
