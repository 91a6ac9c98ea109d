// Checking the --send commands before anything is opened.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "monitor/program/outputs_run.h"

namespace {

// The command as given, and how the error is expected to show it, with each control byte as '?'.
struct RefusedSend {
    const char* command;
    const char* shown;  // how the error names it
};

// Lets GoogleTest print a parameter by its shown form, so control bytes never reach the test
// output.
void PrintTo(const RefusedSend& send, std::ostream* out) {
    *out << '"' << send.shown << '"';
}

class RefusedSendTest : public ::testing::TestWithParam<RefusedSend> {};

// A refused command is named in one line of plain text, whatever bytes the argument held.
TEST_P(RefusedSendTest, IsNamedOnOneLine) {
    const RefusedSend& send = GetParam();
    std::string error;
    // The bad command sits between two good ones, so the error must name it and not the first
    // command.
    ASSERT_FALSE(checkSends({"trim on 3", send.command, "hobbs on"}, error));
    // A prefix test: the error starts with --send and the quoted, cleaned command.
    EXPECT_EQ(error.rfind(std::string("--send \"") + send.shown + "\": ", 0), 0u) << error;
    for (const char c : error) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F are refused. Bytes of 0x80 and above pass this check.
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F)
            << "control byte " << int(byte) << " in " << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, RefusedSendTest,
                         ::testing::Values(RefusedSend{"bogus", "bogus"},
                                           RefusedSend{"bogus\nsecond line", "bogus?second line"},
                                           RefusedSend{"trim\r21", "trim?21"},
                                           RefusedSend{"gear \x1b[2Jleft=red", "gear ?[2Jleft=red"},
                                           RefusedSend{"hobbs \x7f", "hobbs ?"}));

// Every documented form in one call, optional arguments included and left out.
TEST(CheckSendsTest, TakesEveryDocumentedCommand) {
    std::string error;
    EXPECT_TRUE(checkSends({"trim on 12", "trim on", "trim off", "trim 7",
                            "gear left=red nose=green right=off dimmed", "hobbs on", "hobbs off"},
                           error))
        << error;
}

}  // namespace
