// The rule for window labels (also used for event names): not empty; only
// letters and digits, '-', '/', ':' and '_'.
#pragma once

#include <string_view>

namespace veloria::host {

// Whether one Unicode code point may appear in a label.
bool is_label_code_point(char32_t code_point);

// `text` must be valid UTF-8; every code point must pass is_label_code_point.
bool is_valid_label(std::string_view text);

}  // namespace veloria::host
