// Maintainer tool, not part of the build: prints the kValid and kMapped runs
// of ../idna_tables.cpp, asking ICU's UTS #46 implementation about every code
// point of the blocks below. Build and run on Linux:
//   g++ -std=c++20 -O1 src/url/tools/idna_tables_gen.cpp -licuuc -o /tmp/idna_tables_gen
//   /tmp/idna_tables_gen
// then paste the two arrays. kExtraMappings holds entries where newer UTS #46
// data than ICU's differs; kIgnored in idna_tables.cpp is kept by hand.
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::pair<UChar32, UChar32> kBlocks[] = {
    {0x00A0, 0x00FF},   {0x0100, 0x017F},   {0x0180, 0x024F},   {0x0250, 0x02AF},   {0x0370, 0x03FF},
    {0x0400, 0x04FF},   {0x0500, 0x052F},   {0x0530, 0x058F},   {0x10A0, 0x10FF},   {0x1400, 0x167F},
    {0x1E00, 0x1EFF},   {0x2000, 0x206F},   {0x2150, 0x218F},   {0x2190, 0x21FF},   {0x2200, 0x22FF},
    {0x2300, 0x23FF},   {0x2500, 0x257F},   {0x25A0, 0x25FF},   {0x2600, 0x26FF},   {0x2700, 0x27BF},
    {0x2B00, 0x2BFF},   {0x3040, 0x309F},   {0x30A0, 0x30FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFF00, 0xFF5E},   {0x1D400, 0x1D7FF}, {0x1F300, 0x1F5FF},
    {0x1F600, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x323AF},
    {0x2F800, 0x2FA1F},
};

// Full stops, the full-width ASCII row (ICU flags the hyphen and the stop for
// their label position, not their mapping) and newer UTS #46 mappings.
constexpr std::pair<UChar32, UChar32> kExtraMappings[] = {
    {0x3002, 0x2E}, {0xFF61, 0x2E}, {0xFF0D, 0x2D}, {0xFF0E, 0x2E},
    {0x04C0, 0x04CF}, {0x2183, 0x2184}, {0x1E9E, 0x00DF}, {0x2F868, 0x36FC},
};

UIDNA* idna = nullptr;
const UNormalizer2* nfc = nullptr;

// NFC-stable alone, class 0, no mark, not right-to-left: no rule of UTS #46
// beyond the mapping can apply to such a code point.
bool plain(UChar32 c) {
    switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_ARABIC_NUMBER: case U_DIR_NON_SPACING_MARK:
        case U_BOUNDARY_NEUTRAL:
            return false;
        default:
            break;
    }
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_COMBINING_SPACING_MARK: return false;
        default: break;
    }
    if (u_getCombiningClass(c) != 0) return false;
    UErrorCode error = U_ZERO_ERROR;
    UChar s[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(s, n, c);
    return unorm2_quickCheck(nfc, s, n, &error) == UNORM_YES;
}

// The label UTS #46 makes of `c` alone, or nothing on an error.
bool to_unicode(UChar32 c, std::vector<UChar32>& out) {
    UChar s[2], d[64];
    int32_t n = 0;
    U16_APPEND_UNSAFE(s, n, c);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode error = U_ZERO_ERROR;
    int32_t m = uidna_labelToUnicode(idna, s, n, d, 64, &info, &error);
    out.clear();
    if (U_FAILURE(error) || info.errors) return false;
    for (int32_t i = 0; i < m;) {
        UChar32 x;
        U16_NEXT(d, i, m, x);
        out.push_back(x);
    }
    return true;
}

bool valid(UChar32 c) {
    std::vector<UChar32> out;
    return c >= 0x80 && plain(c) && to_unicode(c, out) && out.size() == 1 && out[0] == c;
}

struct Run {
    long first, last, stride, delta;
};

std::vector<Run> compress(const std::map<long, long>& points) {
    std::vector<Run> runs;
    for (auto [c, delta] : points) {
        if (!runs.empty()) {
            Run& r = runs.back();
            const bool single = r.first == r.last;
            if (r.delta == delta && ((single && (c - r.last == 1 || c - r.last == 2)) || (!single && c - r.last == r.stride))) {
                if (single) r.stride = c - r.last;
                r.last = c;
                continue;
            }
        }
        runs.push_back({c, c, 1, delta});
    }
    return runs;
}

}  // namespace

int main() {
    UErrorCode error = U_ZERO_ERROR;
    idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI |
                               UIDNA_CHECK_CONTEXTJ, &error);
    nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error)) return 1;

    std::map<long, long> valid_points, mapped_points;
    std::set<long> valid_set;
    for (auto [first, last] : kBlocks)
        for (UChar32 c = first; c <= last; ++c)
            if (valid(c)) {
                valid_points[c] = 0;
                valid_set.insert(c);
            }
    for (auto [first, last] : kBlocks) {
        for (UChar32 c = first; c <= last; ++c) {
            std::vector<UChar32> out;
            if (valid_set.count(c) || !plain(c) || !to_unicode(c, out) || out.size() != 1) continue;
            const UChar32 target = out[0];
            // Targets must be kept as they are, or the mapping would need more data.
            if ((target > 0x20 && target < 0x80) || valid_set.count(target)) mapped_points[c] = target - c;
        }
    }
    for (auto [c, target] : kExtraMappings) mapped_points[c] = target - c;

    std::printf("constexpr ValidRun kValid[] = {\n");
    for (const Run& r : compress(valid_points))
        std::printf("    {0x%04lX, 0x%04lX, %ld},\n", r.first, r.last, r.stride);
    std::printf("};\n\nconstexpr MappedRun kMapped[] = {\n");
    for (const Run& r : compress(mapped_points))
        std::printf("    {0x%04lX, 0x%04lX, %ld, %ld},\n", r.first, r.last, r.stride, r.delta);
    std::printf("};\n");
    uidna_close(idna);
    return 0;
}
