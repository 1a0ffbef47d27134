// Z85, the per-run key, the label rule, the fatal report and the thread
// services.
#include <gtest/gtest.h>
#include <pthread.h>

#include "headless_backend.hpp"
#include "host/bridge/run_key.hpp"
#include "host/bridge/z85.hpp"
#include "host/platform/fatal.hpp"
#include "host/platform/platform_thread.hpp"
#include "host/rules/window_label.hpp"

namespace veloria::host::testing {
namespace {

// Z85 turns each 4 bytes, read as one big-endian number, into 5 base-85 digits. Four 0xFF bytes
// are 4294967295, whose digits 82, 23, 54, 12 and 0 are the characters %nSc0; leading zeros are
// kept, so four zero bytes give 00000.
TEST(Z85Test, EncodesRfcVectors) {
    const std::vector<std::uint8_t> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello).value(), "HelloWorld");
    const std::vector<std::uint8_t> extremes = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(extremes).value(), "00000%nSc0");
    EXPECT_EQ(z85_encode({}).value(), "");
    // Three bytes do not fill a group of four. The encoder does not pad them but returns no value,
    // while empty input is valid and gives an empty string.
    EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(RunKeyTest, TwentyZ85CharactersThatFollowTheRandomSource) {
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    HeadlessBackend first;
    HeadlessBackend second;
    // Only the second backend gets its own random bytes, so the difference checked below can come
    // only from the random source.
    second.random_source = {0xFF, 0x10};
    auto a = draw_run_key(first).value();
    auto b = draw_run_key(second).value();
    for (const auto& k : {a, b}) {
        EXPECT_EQ(k.size(), kRunKeyLength);
        // Finds the first character outside the Z85 alphabet; npos means there is none.
        EXPECT_EQ(k.find_first_not_of(alphabet), std::string::npos) << k;
    }
    EXPECT_NE(a, b);
    HeadlessBackend failing;
    failing.fail_random = "no entropy";
    // A failing random source is passed on with its message, and no key is made from partial or
    // fixed bytes.
    EXPECT_EQ(draw_run_key(failing).error().message, "no entropy");
}

TEST(RunKeyTest, Matching) {
    // Only the full key matches. The others are one character short, different in the last
    // character alone, and empty, which covers a comparison that would stop early or accept a
    // prefix.
    EXPECT_TRUE(run_key_matches("abcdefghij0123456789", "abcdefghij0123456789"));
    EXPECT_FALSE(run_key_matches("abcdefghij012345678", "abcdefghij0123456789"));
    EXPECT_FALSE(run_key_matches("abcdefghij0123456788", "abcdefghij0123456789"));
    EXPECT_FALSE(run_key_matches("", "abcdefghij0123456789"));
}

TEST(WindowLabelTest, Rule) {
    struct Case {
        std::string label;
        bool valid;
    };
    // Letters and numbers of any script pass, along with - / : and _. Empty labels, spaces, dots,
    // quotes, symbols and malformed UTF-8 do not. The label with a NUL needs its explicit length
    // of 3: as a plain literal it would end after the a and be valid.
    const std::vector<Case> cases = {
        {"main", true},
        {"a-b/c:d_e", true},
        {"Main2", true},
        {"fenêtre", true},
        {"окно", true},
        {"窓", true},
        {"\u0663\u0664", true},      // Arabic-Indic digits (Nd)
        {"\u2167", true},            // Roman numeral eight (Nl)
        {"", false},
        {"a b", false},
        {"a.b", false},
        {"a\"b", false},
        {std::string("a\0b", 3), false},
        {"\xF0\x9F\x98\x80", false},  // emoji (So)
        {"\u00A0", false},            // no-break space
        {"\xFF", false},              // invalid UTF-8
        {"\xC3", false},              // truncated sequence
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_label(c.label), c.valid) << c.label;
}

TEST(FatalReportTest, HeadFormat) {
    // Taken once and used for both the expected text and the call, so the file, line and column
    // agree wherever this test is moved.
    const auto here = SourceLocation::current();
    const std::string expected = "\nfatal error in thread 'main' (id 4242) at " +
                                 std::string(here.file_name()) + ":" + std::to_string(here.line()) +
                                 ":" + std::to_string(here.column()) + ":\nboom\n";
    EXPECT_EQ(fatal_report_head("main", 4242, "boom", here), expected);
    // An empty thread name is replaced by a visible placeholder, so the head keeps its shape.
    EXPECT_NE(fatal_report_head("", 1, "x", here).find("thread '<unnamed>' (id 1)"), std::string::npos);
}

TEST(FatalReportDeathTest, WritesReportAndHintThenDies) {
    // The dying child process inherits the environment, and a value set outside the test would
    // replace the hint with a trace.
    unsetenv(kBacktraceVariable);
    // The block runs in a child process, so naming the thread there leaves the test's own thread
    // as it was. The pattern is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            set_current_thread_name("main");
            fatal("the message");
        },
        "\nfatal error in thread 'main' \\(id [0-9]+\\) at [^\n]*basics_test.cpp:[0-9]+:[0-9]+:\n"
        "the message\n"
        "hint: set the environment variable VELORIA_BACKTRACE=1 to print a call-stack trace\n");
}

TEST(FatalReportDeathTest, BacktraceReplacesTheHint) {
    EXPECT_DEATH(
        {
            setenv(kBacktraceVariable, "1", 1);
            fatal("traced");
        },
        "traced\n[^\n]*\\[0x[0-9a-f]+\\]\n");  // a frame follows, not the hint
}

TEST(PlatformThreadTest, RunsOnANamedThreadWithTheReservedStack) {
    std::string name;
    std::size_t stack = 0;
    std::uint64_t id = 0;
    // The body writes to these locals by reference and they are read right after the call, so the
    // call must not return before the body has finished.
    auto ran = run_on_thread_with_stack(8 * 1024 * 1024, "veloria-definition-builder", [&] {
        name = current_thread_name();
        id = current_thread_id();
        pthread_attr_t attr;
        // Asks for the attributes of the thread that is running, so the size is the one in effect,
        // not the one requested. The system may round it up, which is why the check below is for
        // at least 8 MiB.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(name, "veloria-definition-builder");
    EXPECT_GE(stack, 8u * 1024 * 1024);
    // The id was taken inside the body; a different one here proves that it ran on another thread.
    EXPECT_NE(id, current_thread_id());
}

}  // namespace
}  // namespace veloria::host::testing
