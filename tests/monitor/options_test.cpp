// zr8-monitor's command line and how a connection is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/program/connection.h"
#include "monitor/program/options.h"

namespace {

using Args = std::vector<std::string>;

// Both command lines are parsed into the same options object. The second run still expects speed
// 38400 after the first set 9600, so a field left out must come back at its default and not keep
// the earlier value.
TEST(MonitorOptions, CommandLinesItTakes) {
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(
        parseMonitorOptions({"COM3", "--speed", "9600", "--json", "--raw", "--capture", "c.zr8cap",
                             "--send", "trim on 3", "--send", "hobbs on", "--duration", "2.5"},
                            options, error))
        << error;
    EXPECT_EQ(options.connection, "COM3");
    EXPECT_EQ(options.speed, 9600);
    EXPECT_TRUE(options.json && options.raw);
    EXPECT_EQ(options.capturePath, "c.zr8cap");
    EXPECT_EQ(options.sends, (Args{"trim on 3", "hobbs on"}));
    EXPECT_DOUBLE_EQ(options.durationSeconds, 2.5);
    // --send alone would turn watching off; here --json and --duration are also given, and either
    // of them turns it back on (see OutputsAloneDoNotWatch).
    EXPECT_TRUE(options.watches());

    ASSERT_TRUE(parseMonitorOptions(
        {"--replay", "x.zr8cap", "--fast", "--coverage", "--timeout", "30", "--report", "r.json"},
        options, error))
        << error;
    EXPECT_EQ(options.replayPath, "x.zr8cap");
    EXPECT_TRUE(options.fast && options.coverage);
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 30.0);
    EXPECT_EQ(options.speed, 38400);  // the default

    // --list stands by itself: the refusal table rejects a connection given after it.
    ASSERT_TRUE(parseMonitorOptions({"--list"}, options, error));
    EXPECT_TRUE(options.list);
}

// A bare connection watches. --send or --output-test on its own only drives outputs and does not
// watch, until --duration, --coverage or --json is added.
TEST(MonitorOptions, OutputsAloneDoNotWatch) {
    struct Case {
        Args args;
        bool watches;
    };
    const Case cases[] = {
        {{"COM3"}, true},
        {{"COM3", "--send", "hobbs on"}, false},
        {{"COM3", "--output-test"}, false},
        {{"COM3", "--send", "hobbs on", "--duration", "5"}, true},
        {{"COM3", "--output-test", "--coverage"}, true},
        {{"COM3", "--send", "hobbs on", "--json"}, true},
    };
    for (const Case& c : cases) {
        MonitorOptions options;
        std::string error;
        ASSERT_TRUE(parseMonitorOptions(c.args, options, error)) << error;
        // The last argument differs in every case, so it names the failing case in the message.
        EXPECT_EQ(options.watches(), c.watches) << c.args.back();
    }
}

// Each refused command line must fail, and its one-line error must contain the listed text.
TEST(MonitorOptions, CommandLinesItRefusesWithAReason) {
    struct Case {
        Args args;
        const char* mentions;
    };
    // Some rules these cases pin down. --rep is not taken as short for --report. An empty value
    // after '=' counts as a missing value. A zero, a trailing letter or nan is refused as a
    // duration. --timeout needs --coverage and --fast needs --replay. A connection and --replay
    // exclude each other, and --replay also excludes --send and --capture.
    const Case cases[] = {
        {{}, "no connection"},
        {{"COM3", "COM4"}, "COM4"},
        {{"COM3", "--speed", "115200"}, "115200"},
        {{"COM3", "--speed"}, "option '--speed' needs a value"},
        {{"COM3", "--raw=yes"}, "option '--raw' takes no value"},
        {{"COM3", "--unit="}, "option '--unit' needs a value"},
        {{"COM3", "--rep", "r.json"}, "unknown option '--rep'"},
        {{"COM3", "--bogus"}, "--bogus"},
        {{"COM3", "--duration", "0"}, "--duration"},
        {{"COM3", "--duration", "2x"}, "2x"},
        {{"COM3", "--duration", "nan"}, "nan"},
        {{"COM3", "--timeout", "5"}, "--coverage"},
        {{"COM3", "--fast"}, "--replay"},
        {{"COM3", "--replay", "x.zr8cap"}, "not both"},
        {{"--replay", "x.zr8cap", "--send", "hobbs on"}, "--send"},
        {{"--replay", "x.zr8cap", "--capture", "y.zr8cap"}, "--capture"},
        {{"--list", "COM3"}, "--list"},
    };
    for (const Case& c : cases) {
        MonitorOptions options;
        std::string error;
        EXPECT_FALSE(parseMonitorOptions(c.args, options, error));
        // The error is printed on failure, so a wrong wording shows at once.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The 128 limit counts characters, not bytes: 128 two-byte characters (256 bytes) pass. A byte
// that is not valid UTF-8 is replaced, not refused.
TEST(MonitorOptions, OperatorAndStationAreTheUtf8TypedCountedInCharacters) {
    std::string longest;
    // After the loop the string holds 128 characters in 256 bytes, exactly at the limit.
    for (int i = 0; i < 128; ++i) {
        longest += "\xC3\x9F";  // ß, two bytes
    }
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(parseMonitorOptions({"COM3", "--operator", longest, "--station", "Bench \xFF 2"},
                                    options, error))
        << error;
    EXPECT_EQ(options.production.operatorName, longest);
    EXPECT_EQ(options.production.station, "Bench \xEF\xBF\xBD 2");  // U+FFFD for the stray byte
    // One ASCII byte more makes 129 characters and is refused. The options object from the
    // accepted parse is reused, since only the result and the error are checked.
    EXPECT_FALSE(parseMonitorOptions({"COM3", "--station", longest + "x"}, options, error));
    EXPECT_NE(error.find("at most 128 characters"), std::string::npos) << error;
}

// findConnection returns a row index, or -1 when nothing matches. A name matches by a one-based
// number without leading zeros, by the whole label, or by the port part of a COMM label, ignoring
// case. The part after "USB - " does not match on its own.
TEST(MonitorConnection, RowsAreFoundByNumberLabelOrPortName) {
    const std::vector<std::string> labels = {"COMM - COM1", "COMM - COM5", "USB - ZR8 Bench",
                                             "USB - Nicht programmiert"};
    struct Case {
        const char* name;
        int row;
    };
    // With four labels, "4" is the last row (index 3), while "0", "5" and "00002" fall outside the
    // accepted numbers. A prefix like "COM" and the empty name match nothing.
    const Case cases[] = {
        {"1", 0},
        {"4", 3},
        {"0", -1},
        {"5", -1},
        {"00002", -1},
        {"COM5", 1},
        {"com5", 1},
        {"COMM - COM5", 1},
        {"COM2", -1},
        {"COM", -1},
        {"USB - ZR8 Bench", 2},
        {"usb - zr8 bench", 2},
        {"ZR8 Bench", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        // The name is quoted so that the empty case is visible in a failure.
        EXPECT_EQ(findConnection(labels, c.name), c.row) << '"' << c.name << '"';
    }
}

}  // namespace
