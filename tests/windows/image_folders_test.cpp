// The Win32 backend's images and folders under Wine: WIC decodes the same
// fixtures to the same RGBA as gdk-pixbuf does on Linux, and every folder a
// page may name comes from the shell's known folders.
#include <gtest/gtest.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "expected_images.hpp"
#include "host/commands/groups.hpp"
#include "host/rules/image_format.hpp"
#include "host/rules/known_folders.hpp"
#include "host/windows/win32/wic_decoder.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_backend.hpp"

namespace veloria::host::win32 {
namespace {

// Two separate things are tested here. The image tests read a fixture's bytes, sniff the format
// from them, hand both to the decoder with a byte budget, and then compare pixels with a table or
// expect an error. The folder test walks the table of recipes, resolves each name through a real
// backend and compares the result with paths it gets from the shell and Win32 itself. The helpers
// record a failure and still return a value, so a missing fixture goes on as empty bytes.
std::vector<std::uint8_t> read_fixture(std::string_view name) {
    std::ifstream in(std::string(VELORIA_IMAGE_FIXTURES) + "/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The format comes from the bytes, never from the file name. Bytes that match no format return
// "not sniffed" without reaching the decoder. The default budget of 1 << 20 is 1,048,576 bytes,
// which is 512 x 512 pixels at four bytes each.
Result<RgbaImage> decode_fixture(std::string_view name, std::uint64_t max = 1 << 20) {
    const auto bytes = read_fixture(name);
    const auto format = sniff_image_format(bytes);
    if (!format) return make_error("not sniffed");
    return decode_with_wic(*format, bytes, max);
}

TEST(WicDecoder, EachFormatGivesTheSameRgbaAsOnLinux) {
    for (const auto& expected : veloria::testing::kExpectedImages) {
        SCOPED_TRACE(expected.file);
        // On a thread of its own, as on the pool: the decoder joins COM itself.
        Result<RgbaImage> image = make_error("not run");
        // The join ends the thread before image is read, which is what makes the capture by
        // reference valid.
        std::thread([&] { image = decode_fixture(expected.file); }).join();
        ASSERT_TRUE(image) << image.error().message;
        // Sizes are asserted, not just expected: the loops below index by the expected size and
        // would read past the end of a smaller image.
        ASSERT_EQ(image->width, expected.width);
        ASSERT_EQ(image->height, expected.height);
        for (std::uint32_t y = 0; y < expected.height; ++y) {
            for (std::uint32_t x = 0; x < expected.width; ++x) {
                const auto want = expected.pixel(x, y);
                for (int c = 0; c < 4; ++c) {
                    // Rows are packed without padding. In an image 5 pixels wide, channel 3 of
                    // pixel (2,1) is at (1 * 5 + 2) * 4 + 3 = 31.
                    EXPECT_NEAR(image->pixels[(std::size_t{y} * expected.width + x) * 4 + c], want[c],
                                expected.tolerance)
                        << "pixel " << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST(WicDecoder, RefusesBombsAndBrokenData) {
    // Wine's PNG decoder decodes the whole image when it opens it, so the PNG
    // bomb fails inside Wine before its size can be read; a BMP is opened
    // header first there too, as every decoder is on Windows.
    EXPECT_FALSE(decode_fixture("bomb.png", std::uint64_t{512} << 20));
    // 65535 x 65535 pixels at four bytes each is about 16 GiB, far over the 512 MiB budget too.
    // The message expected is the one about the side, so that limit has to be checked before the
    // budget.
    auto bomb = decode_with_wic(ImageFormat::Bmp, veloria::testing::bmp_bomb(), std::uint64_t{512} << 20);
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().message, "image of 65535 x 65535 pixels is too large: at most 16384 pixels a side");
    auto over_budget = decode_fixture("pattern.png", 59);
    ASSERT_FALSE(over_budget);
    EXPECT_NE(over_budget.error().message.find("exceed the 59 bytes"), std::string::npos);
    EXPECT_FALSE(decode_fixture("truncated.png"));
    // Only the signature, with no image size after it. The call skips sniffing, so the decoder
    // itself must refuse the data.
    const std::vector<std::uint8_t> header_only = {'G', 'I', 'F', '8', '7', 'a'};
    EXPECT_FALSE(decode_with_wic(ImageFormat::Gif, header_only, 1 << 20));
}

// The shell allocates the path and the caller frees it, after the text has been copied out.
// CoTaskMemFree accepts null, so a failed lookup needs no branch of its own and returns an empty
// string.
std::string shell_folder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)));
    std::string out = path ? narrow(path) : std::string();
    CoTaskMemFree(path);
    return out;
}

TEST(WindowsFolders, EveryFolderComesFromTheShell) {
    Win32Backend backend;
    const std::string local = shell_folder(FOLDERID_LocalAppData);
    const std::string roaming = shell_folder(FOLDERID_RoamingAppData);
    wchar_t module[MAX_PATH];
    // The returned length leaves out the terminator, so it serves directly as the string's length.
    const std::wstring exe(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
    wchar_t temp[MAX_PATH + 1];
    std::wstring temp_path(temp, GetTempPathW(MAX_PATH + 1, temp));
    temp_path.pop_back();  // its trailing backslash

    // Several names share one folder: config and data are both roaming, while local_data, cache
    // and log are all local. The app_ names add the identifier, and app_log goes one level deeper.
    const std::map<std::string, std::string> expected = {
        {"home", shell_folder(FOLDERID_Profile)},
        {"desktop", shell_folder(FOLDERID_Desktop)},
        {"documents", shell_folder(FOLDERID_Documents)},
        {"downloads", shell_folder(FOLDERID_Downloads)},
        {"pictures", shell_folder(FOLDERID_Pictures)},
        {"music", shell_folder(FOLDERID_Music)},
        {"videos", shell_folder(FOLDERID_Videos)},
        {"public", shell_folder(FOLDERID_Public)},
        {"templates", shell_folder(FOLDERID_Templates)},
        {"fonts", shell_folder(FOLDERID_Fonts)},
        {"config", roaming},
        {"data", roaming},
        {"local_data", local},
        {"cache", local},
        {"temp", narrow(temp_path)},
        {"executable", narrow(exe.substr(0, exe.find_last_of(L'\\')))},
        {"resource", narrow(exe.substr(0, exe.find_last_of(L'\\')))},
        {"log", local},
        {"app_config", roaming + "\\com.brightmere.veloria"},
        {"app_data", roaming + "\\com.brightmere.veloria"},
        {"app_local_data", local + "\\com.brightmere.veloria"},
        {"app_cache", local + "\\com.brightmere.veloria"},
        {"app_log", local + "\\com.brightmere.veloria\\logs"},
    };
    for (const auto& recipe : folder_recipes()) {
        SCOPED_TRACE(std::string(recipe.name));
        auto resolved = resolve_folder(backend, "com.brightmere.veloria", recipe.name, "");
        // Has no entry in the map, so it must leave the loop before the lookup below.
        if (recipe.name == "runtime") {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error().message,
                      "no runtime folder: the system names no runtime folder (Windows has none)");
            continue;
        }
        ASSERT_TRUE(resolved) << resolved.error().message;
        // A recipe without an entry in the map makes at() throw and fails the test, so a new
        // recipe needs a new line there.
        EXPECT_EQ(*resolved, expected.at(std::string(recipe.name)));
        std::printf("folder %-15s %s\n", std::string(recipe.name).c_str(), resolved->c_str());
    }
    auto below = resolve_folder(backend, "com.brightmere.veloria", "downloads", "shots/a.png");
    ASSERT_TRUE(below);
    EXPECT_EQ(*below, expected.at("downloads") + "\\shots\\a.png");
    // Each path leaves the folder in its own way. "a/../../x" goes down one level and up two,
    // ending one above the start; "D:x" has no root and is relative to the current directory of
    // drive D.
    for (const char* escape : {"..\\x", "C:\\x", "\\x", "a/../../x", "D:x"}) {
        EXPECT_FALSE(resolve_folder(backend, "com.brightmere.veloria", "downloads", escape)) << escape;
    }
}

}  // namespace
}  // namespace veloria::host::win32
