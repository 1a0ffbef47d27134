// The Win32 file services of the image and path groups: whole files by a
// UTF-8 path, the size limit, refusals, and the current directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/platform/platform_files.hpp"
#include "host/windows/win32/wide_text.hpp"

namespace veloria::host {
namespace {

// Checks file reading and the current directory against a real file in the temp folder. SetUp
// creates a folder and a file whose names hold non-ASCII letters, so each path passed through
// narrow() tests the UTF-8 conversion as well. The content mixes a zero byte, 0xFF and a CR LF
// pair, which a text-mode read or a string-based copy would damage. TearDown deletes the file
// before the folder, because RemoveDirectoryW refuses a folder that is not empty.
class FileServices : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"veloria-files-\u010D\u00E1st";
        CreateDirectoryW(folder_.c_str(), nullptr);
        file_ = folder_ + L"\\obr\u00E1zek.bin";
        HANDLE h = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, bytes_.data(), static_cast<DWORD>(bytes_.size()), &written, nullptr));
        CloseHandle(h);
    }
    void TearDown() override {
        DeleteFileW(file_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    std::wstring folder_, file_;
    const std::vector<std::uint8_t> bytes_{0x89, 'P', 'N', 'G', 0, 0xFF, '\r', '\n', 0x1A};
};

TEST_F(FileServices, ReadsAWholeFileByItsUtf8Path) {
    auto read = read_file_up_to(win32::narrow(file_), 1024);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->size, bytes_.size());
    EXPECT_EQ(read->bytes, bytes_);
    // At the limit it is read; over it only its size is told.
    auto exact = read_file_up_to(win32::narrow(file_), bytes_.size());
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact->bytes, bytes_);
    // One byte under the file's size: still a success, with the real size and no bytes, so callers
    // must compare size to notice it.
    auto over = read_file_up_to(win32::narrow(file_), bytes_.size() - 1);
    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over->size, bytes_.size());
    EXPECT_TRUE(over->bytes.empty());
}

TEST_F(FileServices, RefusesWhatIsNotAReadableFile) {
    auto missing = read_file_up_to(win32::narrow(folder_ + L"\\missing.png"), 1024);
    ASSERT_FALSE(missing.ok());
    // 2 is ERROR_FILE_NOT_FOUND; the message has to begin with the system's code.
    EXPECT_EQ(missing.error().message.rfind("os error 2", 0), 0u) << missing.error().message;
    EXPECT_FALSE(read_file_up_to(win32::narrow(folder_), 1024).ok());
}

TEST_F(FileServices, CurrentDirectoryIsTheProcesses) {
    wchar_t before[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    auto now = current_directory();
    // Restored before any assertion can return early. The folder could not be removed in TearDown
    // while it is the process's current directory.
    SetCurrentDirectoryW(before);
    ASSERT_TRUE(now.ok()) << now.error().message;
    std::wstring expected = folder_;
    if (!expected.empty() && expected.back() == L'\\') expected.pop_back();
    EXPECT_EQ(win32::widen(*now), expected);
}

}  // namespace
}  // namespace veloria::host
