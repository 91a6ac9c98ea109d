// The shared command-line reader: what each argument becomes, and the one-line errors.
#include "text/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

const std::vector<OptionRule> kSpecs = {
    {"--help", false, 'h'}, {"--raw", false, 0}, {"--report", true, 0}, {"--report-dir", true, 0}};

// Options as "name=value" (name alone without one), operands as they are.
std::string describe(const CommandLine& line) {
    std::string text;
    for (const GivenOption& option : line.options) {
        text += option.name + (option.value.empty() ? "" : "=" + option.value) + " ";
    }
    text += "|";
    for (const std::string& operand : line.operands) {
        text += " " + operand;
    }
    return text;
}

TEST(CommandLine, ReadsValuesOperandsAndTheEndOfOptions) {
    struct Case {
        Args args;
        const char* expected;
    };
    const Case cases[] = {
        {{"--report", "r.json", "COM3"}, "--report=r.json | COM3"},
        {{"COM3", "--report=r.json"}, "--report=r.json | COM3"},
        {{"--report=a=b"}, "--report=a=b |"},             // only the first '=' splits
        {{"--report", "-x.json"}, "--report=-x.json |"},  // a value may start with '-'
        {{"--report", "--raw"}, "--report=--raw |"},      // even look like an option
        {{"--report-dir", "d", "--report", "r"}, "--report-dir=d --report=r |"},
        {{"-h", "--raw"}, "--help --raw |"},            // the short alias, by its long name
        {{"-"}, "| -"},                                 // standard input
        {{"--", "-x.cap", "--raw"}, "| -x.cap --raw"},  // after --, operands only
        {{"--raw", "--", "--"}, "--raw | --"},
        {{"a", "--", "b"}, "| a b"},
        {{}, "|"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        std::string error;
        ASSERT_TRUE(parseCommandLine(c.args, kSpecs, line, error)) << error;
        EXPECT_EQ(describe(line), c.expected);
    }
    // An empty value given with '=' is kept as given: the program decides whether it may be.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--report="}, kSpecs, line, error));
    ASSERT_EQ(line.options.size(), 1u);
    EXPECT_EQ(line.options[0].name, "--report");
    EXPECT_EQ(line.options[0].value, "");
}

TEST(CommandLine, NamesTheArgumentItCannotUse) {
    struct Case {
        Args args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"--rep", "r.json"}, "unknown option '--rep'"},  // no abbreviations
        {{"--Raw"}, "unknown option '--Raw'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-hh"}, "unknown option '-hh'"},
        {{"---raw"}, "unknown option '---raw'"},
        {{"--=x"}, "unknown option '--'"},
        {{"--raw=1"}, "option '--raw' takes no value"},
        {{"--raw="}, "option '--raw' takes no value"},
        {{"COM3", "--report"}, "option '--report' needs a value"},
        {{"--report=r", "--bogus", "--", "x"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.args, kSpecs, line, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
