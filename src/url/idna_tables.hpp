// What domain to ASCII may do with one non-ASCII code point.
#pragma once

namespace veloria::url::detail {

enum class CodePointStatus {
    Valid,        // kept as is
    Mapped,       // replaced by `mapped_to`
    Ignored,      // removed
    Unsupported,  // disallowed, or needs mapping data we do not carry
};

CodePointStatus lookup_code_point(char32_t c, char32_t& mapped_to);

}  // namespace veloria::url::detail
