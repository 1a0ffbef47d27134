// The few file services the command groups need, straight from the operating
// system: no C++ streams or path classes, which would bring the standard
// library's locale machinery into the program. One implementation per
// platform: platform_files_posix.cpp here, the Win32 one under windows/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::host {

struct FileContents {
    std::uint64_t size = 0;           // the file's size when opened
    std::vector<std::uint8_t> bytes;  // all of it; empty when size is over the limit
};

// Reads the whole file at `path` (UTF-8) if it holds at most `max_bytes`;
// a larger one is reported by its size and left unread. The error says what
// the system refused, without the path.
Result<FileContents> read_file_up_to(std::string_view path, std::uint64_t max_bytes);

// The process's current directory as an absolute UTF-8 path.
Result<std::string> current_directory();

}  // namespace veloria::host
