// Unicode letters and digits: general categories L* and N*.
#pragma once

namespace veloria::host {

// The table is generated at build time from the Unicode character database
// (Debian's unicode-data package).
bool is_unicode_letter_or_digit(char32_t code_point);

}  // namespace veloria::host
