// The built veloria.exe read back: version block, icon group, manifest, PE
// header and imports. VELORIA_EXE and VELORIA_MANIFEST name the files.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {
namespace {

// Reads the built executable back in two ways. The fixture maps it as a data file, and resource()
// hands out the raw bytes of one resource at a time, which the version, icon and manifest tests
// decode by hand. The last test works on the plain file bytes instead, going from the DOS header
// through the NT headers and section table to the import descriptors. Sizes are asserted before
// structures are copied out with memcpy, so a malformed resource ends the test instead of being
// decoded further.
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// A file that cannot be opened puts the iterators at their end at once and gives an empty vector,
// so both callers assert on the size before using the bytes. Binary mode keeps line endings as
// stored, which the byte-for-byte manifest comparison needs.
std::vector<std::uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExecutableResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapping as a data file runs no code of the executable and loads none of its imports; the
        // handle is good for resource lookups.
        module_.reset(LoadLibraryExA(VELORIA_EXE, nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(module_) << VELORIA_EXE;
    }
    // The language-neutral resource's bytes; empty when there is none.
    std::vector<std::uint8_t> resource(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceExW(module_.get(), type, name, kNeutral);
        if (found == nullptr) return {};
        // LockResource points into the mapped module and needs no release. The return below copies
        // the bytes, so a result stays valid without the module.
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_.get(), found)));
        return {data, data + SizeofResource(module_.get(), found)};
    }
    UniqueModule module_;
};

// One node of a version block: key, value bytes and children.
struct VersionNode {
    // Held without its terminating zero, so it compares directly with a literal.
    std::wstring key;
    // Raw bytes as stored. A text value keeps its terminator here; text_value strips it.
    std::vector<std::uint8_t> value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40. Offsets count from the start of
// the whole block, which is why nested calls pass on the same base.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the six-byte header, the key, the padded value and then the children by recursion. Six
// bytes must be readable at offset; the child loop checks that for nested nodes. A node's end is
// clamped to its parent's, so a wrong length cannot carry a child past the node around it.
VersionNode parse_version_node(const std::uint8_t* base, std::size_t offset, std::size_t limit) {
    VersionNode node;
    WORD length = 0;
    WORD value_length = 0;
    WORD type = 0;
    std::memcpy(&length, base + offset, 2);
    std::memcpy(&value_length, base + offset + 2, 2);
    std::memcpy(&type, base + offset + 4, 2);
    const std::size_t end = std::min<std::size_t>(offset + length, limit);
    std::size_t pos = offset + 6;
    while (pos + 1 < end) {
        wchar_t c = 0;
        std::memcpy(&c, base + pos, 2);
        pos += 2;
        if (c == 0) break;
        node.key.push_back(c);
    }
    // For the root, the header and the 16 characters of the key with its terminator end at 6 + 32
    // = 38, so the value starts at 40. Its 52 bytes end at 92, already aligned, and the first
    // child starts there.
    pos = align4(pos);
    // Text nodes give their value length in characters, binary ones in bytes: "1.0.1" with its
    // terminator is 6 characters, thus 12 bytes.
    const std::size_t value_bytes = type == 1 ? std::size_t{value_length} * 2 : value_length;
    node.value.assign(base + pos, base + std::min(pos + value_bytes, end));
    pos = align4(pos + value_bytes);
    while (pos + 6 <= end) {
        WORD child_length = 0;
        std::memcpy(&child_length, base + pos, 2);
        // A zero length would leave pos where it is and the loop would never end.
        if (child_length == 0) break;
        node.children.push_back(parse_version_node(base, pos, end));
        // A child's length leaves out the padding after it, so the next sibling starts at the
        // rounded-up position.
        pos = align4(pos + child_length);
    }
    return node;
}

std::wstring text_value(const VersionNode& node) {
    // Halving the byte count relies on the two-byte wchar_t of Windows.
    std::wstring text(node.value.size() / 2, L'\0');
    std::memcpy(text.data(), node.value.data(), text.size() * 2);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

TEST_F(ExecutableResources, VersionBlock) {
    const std::vector<std::uint8_t> block = resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(block.empty()) << "no language-neutral version resource 1";
    const VersionNode root = parse_version_node(block.data(), 0, block.size());
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");

    // Must stop the test on a mismatch, because the memcpy below reads a full structure from the
    // value.
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010000u);  // .1.0
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 0x00040004u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    EXPECT_EQ(fixed.dwFileSubtype, 0u);

    // A vector of pairs and not a map, so the comparison also covers the order of the entries and
    // any duplicates.
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    std::vector<std::uint8_t> translation;
    for (const VersionNode& child : root.children) {
        if (child.key == L"StringFileInfo") {
            ASSERT_EQ(child.children.size(), 1u);
            // The key joins language 0000 and code page 04b0, which is 1200 or UTF-16. The
            // translation checked at the end holds the same pair as two little-endian words.
            EXPECT_EQ(child.children[0].key, L"000004b0");
            for (const VersionNode& entry : child.children[0].children)
                strings.emplace_back(entry.key, text_value(entry));
        } else if (child.key == L"VarFileInfo") {
            ASSERT_EQ(child.children.size(), 1u);
            EXPECT_EQ(child.children[0].key, L"Translation");
            translation = child.children[0].value;
        } else {
            ADD_FAILURE() << "unexpected block";
        }
    }
    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"CompanyName", L"brightmere"}, {L"FileDescription", L"Veloria"},
        {L"FileVersion", L"1.0.1"},      {L"ProductName", L"Veloria"},
        {L"ProductVersion", L"1.0.1"}};
    EXPECT_EQ(strings, expected);
    EXPECT_EQ(translation, (std::vector<std::uint8_t>{0x00, 0x00, 0xB0, 0x04}));
}

#pragma pack(push, 2)
// Packed to two bytes the entry takes 14 bytes, as in the file. Natural alignment would pad it to
// 16 and shift each entry after the first.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// PNG stores integers with the highest byte first: 00 00 01 00 reads as 256. The bytes are widened
// before shifting, so the top one cannot land in the sign bit of an int.
std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TEST_F(ExecutableResources, IconGroupOfSixPngImages) {
    const std::vector<std::uint8_t> group = resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(32512));
    ASSERT_GE(group.size(), 6u) << "no language-neutral icon group 32512";
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 1);
    ASSERT_EQ(header[2], 6);
    // 6 header bytes and six 14-byte entries make 90.
    ASSERT_EQ(group.size(), 6 + 6 * sizeof(GroupIconEntry));
    const unsigned sizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        GroupIconEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        SCOPED_TRACE(sizes[i]);
        // The size field is one byte, so 256 is stored as 0, which the remainder gives; 48 stays
        // 48.
        EXPECT_EQ(entry.width, sizes[i] % 256);
        EXPECT_EQ(entry.height, sizes[i] % 256);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bit_count, 32);
        // Images are numbered from 1 in the order of the sizes, so the lookup of image 7 at the
        // end must find nothing.
        EXPECT_EQ(entry.id, i + 1);
        const std::vector<std::uint8_t> image = resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id));
        ASSERT_EQ(image.size(), entry.bytes);
        // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, together 33. That
        // covers the fixed offsets read below, the last of which is 25.
        ASSERT_GE(image.size(), 33u);
        EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(image.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(big_endian(image.data() + 16), sizes[i]);
        EXPECT_EQ(big_endian(image.data() + 20), sizes[i]);
        EXPECT_EQ(image[24], 8);  // bits per channel
        EXPECT_EQ(image[25], 6);  // RGBA
    }
    // No other icon images or groups.
    EXPECT_TRUE(resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(7)).empty());
}

// The last parameter carries the address of the caller's int. Returning TRUE keeps the enumeration
// going; FALSE would end it at the first name and hide a second one.
BOOL CALLBACK count_name(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(ExecutableResources, OneManifestWithTheCommonControlsDependencyOnly) {
    int manifests = 0;
    EnumResourceNamesW(module_.get(), MAKEINTRESOURCEW(24), count_name, reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(manifests, 1);
    int groups = 0;
    EnumResourceNamesW(module_.get(), MAKEINTRESOURCEW(14), count_name, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, 1);

    const std::vector<std::uint8_t> embedded = resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    const std::vector<std::uint8_t> source = read_file(VELORIA_MANIFEST);
    // Without this, an unreadable source and an absent resource would compare equal as two empty
    // strings.
    ASSERT_FALSE(source.empty()) << VELORIA_MANIFEST;
    EXPECT_EQ(std::string(embedded.begin(), embedded.end()), std::string(source.begin(), source.end()));

    const std::string text(embedded.begin(), embedded.end());
    for (const char* part :
         {"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
          "name=\"Microsoft.Windows.Common-Controls\"", "type=\"win32\"", "version=\"6.0.0.0\"",
          "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // These are substring searches, so "dpiAware" also rules out "dpiAwareness".
    for (const char* absent : {"trustInfo", "requestedExecutionLevel", "dpiAware", "compatibility",
                               "supportedOS", "windowsSettings"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(ExecutableImage, ConsoleX64WithTheStackOfTheMainThreadAndNoRuntimeDlls) {
    const std::vector<std::uint8_t> file = read_file(VELORIA_EXE);
    ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, file.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS64 nt{};
    ASSERT_LE(static_cast<std::size_t>(dos.e_lfanew) + sizeof nt, file.size());
    std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    // 2 MiB reserved and one 4 KiB page committed at start.
    EXPECT_EQ(nt.OptionalHeader.SizeOfStackReserve, 0x200000u);
    EXPECT_EQ(nt.OptionalHeader.SizeOfStackCommit, 0x1000u);

    // Import names, found through the section table.
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        file.data() + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
        nt.FileHeader.SizeOfOptionalHeader);
    // Turns an address in the loaded image into a position in the file. With a section at 0x3000
    // stored from 0x1800, address 0x3010 gives 0x1810. Zero means that no section holds the
    // address; it cannot be a real answer here, since the file starts with the DOS header.
    auto file_offset = [&](DWORD rva) -> std::size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section{};
            std::memcpy(&section, sections + i, sizeof section);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.Misc.VirtualSize)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return 0;
    };
    const IMAGE_DATA_DIRECTORY imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::size_t at = file_offset(imports.VirtualAddress);
    ASSERT_NE(at, 0u);
    std::vector<std::string> dlls;
    // The import table has no count; a descriptor with a zero Name closes it. The size check stops
    // the walk if that terminator is missing.
    for (;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor{};
        ASSERT_LE(at + sizeof descriptor, file.size());
        std::memcpy(&descriptor, file.data() + at, sizeof descriptor);
        if (descriptor.Name == 0) break;
        std::string name(reinterpret_cast<const char*>(file.data() + file_offset(descriptor.Name)));
        // The case of import names varies between linkers and libraries. The unsigned char
        // parameter matters because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        dlls.push_back(name);
    }
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "kernel32.dll"), dlls.end());
    for (const std::string& dll : dlls) {
        // rfind with position 0 tries the start of the name alone, so this is a prefix test:
        // "libgcc" also catches "libgcc_s_seh-1.dll".
        for (const char* runtime : {"libgcc", "libstdc++", "libwinpthread", "libssp", "libatomic"})
            EXPECT_NE(dll.rfind(runtime, 0), 0u) << "imports MinGW runtime " << dll;
    }
}

}  // namespace
}  // namespace veloria::host::win32
