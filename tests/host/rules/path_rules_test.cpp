/*
 * Pins down the path rules of both systems as tables of input and expected text. The style is an
 * argument, so the Windows rules are checked on every platform the tests run on. The paths are
 * made up and need not exist, and resolve is given its current directory as a parameter. The
 * tables build on one another: normalize sets how dots and separators fold, join and resolve give
 * folded results, and stays_inside judges whether a relative path climbs above its start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rules/path_rules.hpp"

namespace veloria::host {
namespace {

constexpr auto kWin = PathStyle::Windows;
constexpr auto kPosix = PathStyle::Posix;

struct OneArg {
    PathStyle style;
    std::string path;
    std::string expected;
};

TEST(PathRules, Normalize) {
    // A `..` cancels the name before it; at a root it is dropped, in a relative path it stays. So
    // `a/../../b` loses `a` to the first and keeps the second, giving `../b`. A trailing separator
    // survives. On Windows a drive without a separator is relative to that drive, so `C:..\x`
    // keeps its climb and a bare `C:` becomes `C:.`, while server and share together form a root
    // that `..` cannot remove.
    const std::vector<OneArg> cases = {
        {kPosix, "", "."},
        {kPosix, "/a//b/./c/../d", "/a/b/d"},
        {kPosix, "/../..", "/"},
        {kPosix, "a/../../b", "../b"},
        {kPosix, "a/b/", "a/b/"},
        {kPosix, "a\\b", "a\\b"},
        {kWin, "C:/a\\b/../c", "C:\\a\\c"},
        {kWin, "c:\\..\\x", "c:\\x"},
        {kWin, "C:..\\x", "C:..\\x"},
        {kWin, "C:", "C:."},
        {kWin, "\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b"},
        {kWin, "//server/share", "\\\\server\\share\\"},
        {kWin, "\\a\\.\\b\\", "\\a\\b\\"},
        {kWin, "a/b", "a\\b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize(c.style, c.path), c.expected) << c.path;
    }
}

TEST(PathRules, AbsoluteBasenameDirnameExtname) {
    struct Case {
        PathStyle style;
        std::string path;
        bool absolute;
        std::string base, dir, ext;
    };
    // A trailing separator does not count as an empty last name, so `notes/` has the base `notes`.
    // Only the last dot starts an extension, and a leading dot starts none: `.profile` has no
    // extension, `file.` has a lone dot. On Windows `\temp` is absolute without a drive, but
    // `C:x.txt` is not, and its directory is just `C:`.
    const std::vector<Case> cases = {
        {kPosix, "/home/p/save.tar.gz", true, "save.tar.gz", "/home/p", ".gz"},
        {kPosix, "notes/", false, "notes", ".", ""},
        {kPosix, "/", true, "", "/", ""},
        {kPosix, ".profile", false, ".profile", ".", ""},
        {kPosix, "a/..", false, "..", "a", ""},
        {kPosix, "file.", false, "file.", ".", "."},
        {kPosix, "C:\\x.png", false, "C:\\x.png", ".", ".png"},
        {kWin, "C:\\Users\\p\\shot.PNG", true, "shot.PNG", "C:\\Users\\p", ".PNG"},
        {kWin, "C:/Users", true, "Users", "C:\\", ""},
        {kWin, "C:x.txt", false, "x.txt", "C:", ".txt"},
        {kWin, "\\\\srv\\share\\dir\\f", true, "f", "\\\\srv\\share\\dir", ""},
        {kWin, "\\\\srv\\share\\", true, "", "\\\\srv\\share\\", ""},
        {kWin, "\\temp", true, "temp", "\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_absolute(c.style, c.path), c.absolute);
        EXPECT_EQ(basename(c.style, c.path), c.base);
        EXPECT_EQ(dirname(c.style, c.path), c.dir);
        EXPECT_EQ(extname(c.style, c.path), c.ext);
    }
    // The suffix is removed only if it matches the end of the name, with case counting on POSIX.
    EXPECT_EQ(basename(kPosix, "/a/shot.png", ".png"), "shot");
    EXPECT_EQ(basename(kPosix, "/a/shot.PNG", ".png"), "shot.PNG");
    EXPECT_EQ(basename(kWin, "C:\\a\\shot.PNG", ".png"), "shot") << "names compare without case";
    EXPECT_EQ(basename(kPosix, ".png", ".png"), ".png") << "never an empty name";
}

TEST(PathRules, JoinAndResolve) {
    using List = std::vector<std::string>;
    // Empty parts are skipped and the joined text is then folded: `/a/b/../c` becomes `/a/c`.
    EXPECT_EQ(join(kPosix, List{"/a", "", "b/", "../c"}), "/a/c");
    EXPECT_EQ(join(kPosix, List{}), ".");
    EXPECT_EQ(join(kWin, List{"C:\\a", "b/c", ".."}), "C:\\a\\b");

    struct Case {
        PathStyle style;
        List parts;
        std::string cwd;
        std::string expected;
    };
    // A later absolute part discards what came before, so `/x`, `y`, `/z`, `w` gives `/z/w`.
    // Unlike normalize, resolve drops a trailing separator unless it belongs to the root. On
    // Windows a part may bring only half of a root: `\top` takes its drive from the current
    // directory, `c:rel` continues in `C:\work` because the drives match without case, and `E:rel`
    // starts at the root of E.
    const std::vector<Case> cases = {
        {kPosix, {"a", "b/"}, "/work", "/work/a/b"},
        {kPosix, {"/x", "y", "/z", "w"}, "/work", "/z/w"},
        {kPosix, {}, "/work/", "/work"},
        {kPosix, {"../../.."}, "/work", "/"},
        {kWin, {"a"}, "C:\\work", "C:\\work\\a"},
        {kWin, {"\\top", "b"}, "D:\\work", "D:\\top\\b"},
        {kWin, {"c:rel"}, "C:\\work", "C:\\work\\rel"},
        {kWin, {"E:rel"}, "C:\\work", "E:\\rel"},
        {kWin, {"E:\\x", "..\\..\\y"}, "C:\\work", "E:\\y"},
        {kWin, {"\\\\srv\\share\\a", "\\b"}, "C:\\work", "\\\\srv\\share\\b"},
        {kWin, {"C:\\"}, "D:\\", "C:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(c.style, c.parts, c.cwd), c.expected) << c.expected;
    }
}

TEST(PathRules, StaysInsideAndSamePath) {
    struct Case {
        PathStyle style;
        std::string relative;
        bool inside;
    };
    // What counts is whether the path climbs above its start at any point: `a/../b` only returns
    // to it, `a/../../b` goes one level higher. A root or a drive is refused even where it is
    // relative, as in `C:x`. The empty path is the start itself and counts as inside.
    const std::vector<Case> cases = {
        {kPosix, "", true},
        {kPosix, "saves/slot1.dat", true},
        {kPosix, "a/../b", true},
        {kPosix, "a/../../b", false},
        {kPosix, "..", false},
        {kPosix, "/etc/passwd", false},
        {kPosix, "..\\x", true},  // one odd name on POSIX, not a climb
        {kWin, "..\\x", false},
        {kWin, "a/../../x", false},
        {kWin, "C:x", false},
        {kWin, "\\x", false},
        {kWin, "\\\\srv\\share\\x", false},
        {kWin, "saves\\slot1.dat", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stays_inside(c.style, c.relative), c.inside) << c.relative;
    }
    EXPECT_TRUE(same_path(kWin, "C:\\Users\\P\\a.png", "c:/users/p/A.PNG"));
    // On Windows case and slash direction are ignored, but dots are not folded, so paths that may
    // contain `..` have to be normalized before they are compared.
    EXPECT_FALSE(same_path(kWin, "C:\\Users\\P\\a.png", "C:\\Users\\P\\..\\P\\a.png"));
    EXPECT_FALSE(same_path(kPosix, "/home/p/a.png", "/home/p/A.png"));
    EXPECT_EQ(path_separator(kWin), '\\');
    EXPECT_EQ(path_list_delimiter(kPosix), ':');
}

}  // namespace
}  // namespace veloria::host
