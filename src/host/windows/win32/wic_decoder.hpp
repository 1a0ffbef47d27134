// Image decoding on Windows: the Windows Imaging Component, one decoder per
// allowed container format.
#pragma once

#include <cstdint>
#include <span>

#include "host/backend.hpp"

namespace veloria::host::win32 {

// Backend::decode_image for the Win32 backend. Any thread: it joins the
// multithreaded apartment for the call when the thread has none.
Result<RgbaImage> decode_with_wic(ImageFormat format, std::span<const std::uint8_t> bytes,
                                  std::uint64_t max_pixel_bytes);

}  // namespace veloria::host::win32
