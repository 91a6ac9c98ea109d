// The filter for adapter text, shared by the Linux and Windows FTDI layers: printable ASCII
// passes, every other byte is '?', a NUL ends the text, and the target is always filled whole.
#include "link/printable_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableAscii, KeepsPrintableAsciiAndMarksEveryOtherByte) {
    struct Case {
        const char* what;
        std::string from;
        std::size_t toSize;
        std::string to;  // all toSize bytes afterwards
        std::size_t kept;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain text, NULs after it", "FT232R"s, 8, "FT232R\0\0"s, 6},
        {"the ends of printable ASCII", "\x1f ~\x7f"s, 5, "? ~?\0"s, 4},
        {"terminal controls", "A\x1b[2J\r\n\tB"s, 10, "A?[2J???B\0"s, 9},
        {"DEL and bytes above ASCII", "\x7f\x80\xc3\xa9\xff"s, 5, "?????"s, 5},
        {"a NUL ends the text", "AB\0\x1b CD"s, 6, "AB\0\0\0\0"s, 2},
        {"a full field keeps no NUL", "12345678"s, 8, "12345678"s, 8},
        {"cut to the target", "1234567890"s, 4, "1234"s, 4},
        {"nothing", ""s, 3, "\0\0\0"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string to(c.toSize, 'x');
        EXPECT_EQ(copyPrintableAscii(&to[0], to.size(), c.from.data(), c.from.size()), c.kept);
        EXPECT_EQ(to, c.to);
    }
}

TEST(PrintableAscii, ReadsNoFurtherThanTheSourceSize) {
    const char from[] = {'A', 'B', '\x1b', 'C'};  // no NUL: only the first 2 are the field's
    char to[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(copyPrintableAscii(to, sizeof to, from, 2), 2u);
    EXPECT_EQ(std::string(to, sizeof to), std::string("AB\0\0", 4));
}

}  // namespace
