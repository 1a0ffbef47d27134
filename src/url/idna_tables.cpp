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
    using generated::kIdnaRanges;
    const IdnaRange* end = kIdnaRanges + generated::kIdnaRangeCount;
    const IdnaRange* range =
        std::upper_bound(kIdnaRanges, end, c, [](char32_t v, const IdnaRange& r) { return v < r.first; });
    if (range == kIdnaRanges) return {IdnaStatus::Disallowed};
    --range;
    CodePointData data;
    data.status = static_cast<IdnaStatus>(range->status);
    data.combining_class = range->combining_class;
    data.bidi = static_cast<BidiClass>(range->bidi);
    data.joining = static_cast<JoiningType>(range->joining);
    data.mark = range->mark != 0;
    if (range->decomposition_length != 0) {
        data.decomposition = {generated::kIdnaDecompositions + range->decomposition_offset,
                              range->decomposition_length};
    }
    return data;
}

char32_t compose_pair(char32_t first, char32_t second) {
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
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
