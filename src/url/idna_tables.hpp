// Unicode data for domain to ASCII, generated at build time from ICU's UTS #46
// data (tools/idna_tables_gen.cpp): per code point its UTS #46 status, its
// mapped and canonically decomposed form, and the properties the validity
// rules need; and the canonical composition pairs. Kept small: the few
// distinct property records, ranges of code points naming one in a 32-bit
// word each, and runs of code points whose decompositions share one pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veloria::url::detail {

// The generator writes these numbers; keep both in step.
enum class IdnaStatus : std::uint8_t { Valid, Mapped, Ignored, Disallowed, Deviation };
enum class BidiClass : std::uint8_t { L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM, Other };
enum class JoiningType : std::uint8_t { U, C, D, L, R, T };

struct PropertyRecord {
    std::uint8_t status;
    std::uint8_t combining_class;
    std::uint8_t bidi;
    std::uint8_t joining;
    std::uint8_t mark;
};

struct MappingRun {
    std::uint32_t first_and_length;  // first code point << 5 | decomposition length
    std::uint16_t count;             // consecutive code points
    std::uint16_t offset;            // of the first one's decomposition in the pool
};

struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

struct CodePointData {
    IdnaStatus status = IdnaStatus::Valid;
    std::uint8_t combining_class = 0;
    BidiClass bidi = BidiClass::Other;
    JoiningType joining = JoiningType::U;
    bool mark = false;
    // The mapped form in canonical decomposition; empty when that is the
    // code point itself.
    std::u32string_view decomposition;
};

CodePointData code_point_data(char32_t c);
// The canonical composite of the pair, or 0 (Hangul included).
char32_t compose_pair(char32_t first, char32_t second);

namespace generated {
extern const PropertyRecord kPropertyRecords[];
// First code point << 8 | record; a range ends where the next one begins.
extern const std::uint32_t kPropertyRanges[];
extern const std::size_t kPropertyRangeCount;
// Ascending; a run's decompositions lie back to back in the pool.
extern const MappingRun kMappingRuns[];
extern const std::size_t kMappingRunCount;
extern const char32_t kDecompositions[];
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;
}  // namespace generated

}  // namespace veloria::url::detail
