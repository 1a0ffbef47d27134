/*
 * Turns an icon resource into plain RGBA pixels. The resource is loaded as an icon, GetIconInfo
 * splits it into a colour and a mask bitmap, and read_pixels copies the bitmaps out through a
 * memory device context. The colour copy takes its alpha from the mask if it has none of its own,
 * and its bytes are reordered last. A failing step ends in an empty result, which callers must
 * expect.
 */
#include "host/windows/win32/default_window_icon.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {
namespace {

constexpr int kFallbackIconSize = 32;

// Reads `bitmap` as `width` x `height` 32-bit pixels, top-down. Empty when
// fewer lines than `height` come back.
std::vector<std::uint8_t> read_pixels(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GDI for top-down rows; a positive one would return the bottom row
    // first.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const int lines = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                                  DIB_RGB_COLORS);
    if (lines < height) return {};
    return pixels;
}

}  // namespace

std::optional<definition::RgbaImage> read_window_icon(HMODULE module, WORD resource_id) {
    int width = ::GetSystemMetrics(SM_CXICON);
    int height = ::GetSystemMetrics(SM_CYICON);
    if (width < 1) width = kFallbackIconSize;
    if (height < 1) height = kFallbackIconSize;

    UniqueIcon icon(static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(resource_id),
                                                    IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    if (!icon) return std::nullopt;
    ICONINFO parts{};
    if (!::GetIconInfo(icon.get(), &parts)) return std::nullopt;
    // GetIconInfo creates new bitmaps that the caller must delete, so both get owners before the
    // next return.
    UniqueBitmap colour(parts.hbmColor);
    UniqueBitmap mask(parts.hbmMask);
    if (!colour) return std::nullopt;  // monochrome icon

    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return std::nullopt;
    std::vector<std::uint8_t> pixels = read_pixels(dc.get(), colour.get(), width, height);
    if (pixels.empty()) return std::nullopt;

    // Alpha that is zero throughout counts as missing, since taking it literally would make the
    // whole icon invisible.
    bool has_alpha = false;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0) {
            has_alpha = true;
            break;
        }
    }
    if (!has_alpha) {
        if (!mask) return std::nullopt;
        const std::vector<std::uint8_t> mask_pixels = read_pixels(dc.get(), mask.get(), width, height);
        if (mask_pixels.empty()) return std::nullopt;
        // A black (0) mask pixel is drawn; a white one is transparent.
        const std::size_t count = std::min(pixels.size(), mask_pixels.size()) / 4;
        for (std::size_t p = 0; p < count; ++p)
            pixels[p * 4 + 3] = mask_pixels[p * 4] == 0 ? 255 : 0;
    }
    // GDI delivers blue, green, red, alpha; swapping bytes 0 and 2 turns 10 20 30 255 into 30 20
    // 10 255.
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);

    definition::RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels = std::move(pixels);
    return image;
}

std::optional<definition::RgbaImage> default_window_icon() {
    return read_window_icon(::GetModuleHandleW(nullptr), kApplicationIconId);
}

}  // namespace veloria::host::win32
