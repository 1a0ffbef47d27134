/*
 * Looks up the IDNA properties and decomposition of a code point, and joins two code points into
 * their composite. Both lookups are binary searches over the sorted generated tables, except that
 * Hangul pairs are composed by arithmetic. Nothing here keeps state, and a returned decomposition
 * is a view into the constant pool, not a copy.
 */
#include "url/idna_tables.hpp"

#include <algorithm>

namespace veloria::url::detail {
namespace {

// Hangul syllables compose and decompose by arithmetic, not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kSCount = kLCount * kVCount * kTCount;

}  // namespace

CodePointData code_point_data(char32_t c) {
    using namespace generated;
    const std::uint32_t* ranges_end = kPropertyRanges + kPropertyRangeCount;
    // The search stops at the first range that starts after c, so range[-1] is the range holding
    // c, and the low byte of that word picks its record.
    const std::uint32_t* range = std::upper_bound(
        kPropertyRanges, ranges_end, c, [](char32_t v, std::uint32_t r) { return v < (r >> 8); });
    if (range == kPropertyRanges) return {IdnaStatus::Disallowed};
    const PropertyRecord& record = kPropertyRecords[range[-1] & 0xFF];
    CodePointData data;
    data.status = static_cast<IdnaStatus>(record.status);
    data.combining_class = record.combining_class;
    data.bidi = static_cast<BidiClass>(record.bidi);
    data.joining = static_cast<JoiningType>(record.joining);
    data.mark = record.mark != 0;
    const MappingRun* runs_end = kMappingRuns + kMappingRunCount;
    const MappingRun* run = std::upper_bound(kMappingRuns, runs_end, c, [](char32_t v, const MappingRun& r) {
        return v < (r.first_and_length >> 5);
    });
    if (run != kMappingRuns) {
        --run;
        const char32_t first = run->first_and_length >> 5;
        const std::size_t length = run->first_and_length & 31;
        // c may lie in the gap after the run, in which case the view stays empty. In a run of
        // length 2, the third code point reads from offset + 4.
        if (c - first < run->count)
            data.decomposition = {kDecompositions + run->offset + (c - first) * length, length};
    }
    return data;
}

char32_t compose_pair(char32_t first, char32_t second) {
    // U+1112 and U+1161 have indexes 18 and 0, giving 0xAC00 + 18 * 21 * 28 = U+D558.
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
    // Only a syllable without a trailing consonant, a multiple of 28 from the base, can take one.
    // Offset 0 means no trailing consonant, hence the strict comparison with kTBase.
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
        second < kTBase + kTCount)
        return first + (second - kTBase);
    const Composition* begin = generated::kCompositions;
    const Composition* end = begin + generated::kCompositionCount;
    const Composition* found = std::lower_bound(begin, end, std::pair{first, second},
                                                [](const Composition& c, const std::pair<char32_t, char32_t>& key) {
                                                    return c.first < key.first ||
                                                           (c.first == key.first && c.second < key.second);
                                                });
    return found != end && found->first == first && found->second == second ? found->composite : 0;
}

}  // namespace veloria::url::detail
