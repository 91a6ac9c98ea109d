// The monitor's JSON, byte for byte: the session report with and without a profile, the event
// lines and the report folder's placeholder. Readers compare reports and lines as text (diffs of
// a unit's reports, grep over a station's logs), so a change of layout, spacing or number format
// shows here even when the JSON still parses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/coverage/session_report.h"
#include "monitor/events/event_format.h"
#include "monitor/events/link_event.h"
#include "monitor/production/report_folder.h"
#include "text/json_writer.h"

namespace {

// Every member the report can hold, with text that needs escaping in each kind of field.
SessionReport goldenReport(bool withProfile) {
    SessionReport report;
    report.runId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    report.startedAt = "2024-05-02T14:03:12+02:00";
    // seconds is written with three decimals, so 31.2456 appears as 31.246 in both expected
    // reports.
    report.seconds = 31.2456;
    report.connection = "USB - ZR8 \"Mainboard\"";
    report.mainboard = std::string("17A\x01\xe9");
    // Only the second string of each problem pair reaches the problems array, and the trailing
    // backslash is doubled there.
    report.problems = {{"link unhealthy", "3 of 108 bytes dropped"}, {"not identified", "no id\\"}};
    // The two-byte UTF-8 sequence is copied through unescaped while the quote is escaped, as the
    // expected unit shows.
    report.record.unit = "ZR8-\xc3\xa9\"1";
    // Without a profile the empty operator and attempt 0 are written as null, and retest is null
    // too; with attempt 2 the report reads retest true.
    report.record.operatorName = withProfile ? "A. Berg" : "";
    report.record.attempt = withProfile ? 2 : 0;
    report.record.toolVersion = "1.4.0";
    report.record.endedAt = "2024-05-02T14:03:44+02:00";
    // profile.run false turns the whole profile member into null, even though the name and items
    // below stay set.
    report.profile.run = withProfile;
    report.profile.name = "Twin \xe2\x80\x93 B";
    ProfileItem present;
    present.type = 99;
    present.minVersion = 2;
    present.version = 2;
    present.outcome = ProfileOutcome::Present;
    // Left with its default outcome and no version, this item is written with version null and
    // outcome missing; it sets no name, yet the expected line carries one for type 98, so the
    // writer finds names by type.
    ProfileItem missing;
    missing.type = 98;
    missing.minVersion = 5;
    // inProfile false gives rule unexpected, and the unset minVersion is written as 0.
    ProfileItem unexpected;
    unexpected.type = 50;
    unexpected.inProfile = false;
    unexpected.version = 1;
    unexpected.outcome = ProfileOutcome::Unexpected;
    report.profile.items = {present, missing, unexpected};
    report.modules = {{99, 2, "ORVAN ZR8 LDG Gear Modul"}, {50, 1, "Unknown I2C Device"}};
    report.coverageRun = true;
    // The second argument of reportItem decides required: the two true items give requiredCount 2,
    // and only the first of them was seen, so seenCount is 1, while the seen slot 200 item is not
    // required and is left out of both counts. Times take three decimals: 1.5 reads 1.500 and
    // 2.0005 reads 2.001.
    report.coverage = {reportItem({36, "off", true, 1.5}, true),
                       reportItem({36, "lit", false, 0.0}, true),
                       reportItem({200, "x", true, 2.0005}, false)};
    // Each answer character is written as a one-letter string.
    report.outputTest = {{"gear lights green", 'y'}, {"hobbs \"meter\"", 'n'}};
    // adapter false writes the adapter member as null, even though a serial number and description
    // are set below.
    report.link.adapter = withProfile;
    report.link.adapterSerialNumber = "FT4XK2A1";
    report.link.adapterDescription = "ZR8 <Mainboard>";
    // A true flag is written as state lost, false as restored; 13.0205 at three decimals reads
    // 13.021.
    report.link.events = {{12.34, true}, {13.0205, false}};
    report.link.bytes = 51234;
    report.link.records = 17011;
    report.link.dropped = 1;
    report.link.cutOff = 2;
    // bytesPerSecond keeps one decimal, so 1210.45 appears as 1210.5.
    report.link.bytesPerSecond = 1210.45;
    return report;
}

// The slot event sets no group or label, yet its expected lines carry both, so the line writer
// looks them up from slot 35.
std::vector<MonitorEvent> goldenEvents() {
    MonitorEvent slot;
    slot.kind = MonitorEventKind::Slot;
    slot.seconds = 1.2345678;
    slot.slot = 35;
    slot.oldValue = -3;
    slot.newValue = -2;
    slot.oldText = "down";
    slot.newText = "up \"1\"";
    // raw is written as lower-case hex pairs split by single spaces, here 18 ad 81.
    slot.raw = {0x18, 0xad, 0x81};
    MonitorEvent module;
    module.kind = MonitorEventKind::Module;
    module.seconds = 0.0;
    module.moduleType = 50;
    module.version = 1;
    module.moduleName = "Unknown\x7f";
    MonitorEvent mainboard;
    mainboard.kind = MonitorEventKind::Mainboard;
    // Event times always take six decimals whatever their size: 1234567.5 reads 1234567.500000.
    mainboard.seconds = 1234567.5;
    mainboard.mainboard = "17A-3-5";
    return {slot, module, mainboard};
}

// Reports are compared whole, and the line breaks in the expected text are part of the layout;
// each report ends in one.
TEST(JsonOutput, SessionReportKeepsItsLayout) {
    const struct {
        bool withProfile;
        const char* expected;
    } cases[] = {
        {true,
         R"({"formatVersion":2,"runId":"0f1e2d3c4b5a69788796a5b4c3d2e1f0","startedAt":"2024-05-02T14:03:12+02:00","seconds":31.246,"connection":"USB - ZR8 \"Mainboard\"","mainboard":"17A\u0001\u00e9","passed":false,"problems":["3 of 108 bytes dropped","no id\\"],"toolVersion":"1.4.0","endedAt":"2024-05-02T14:03:44+02:00",
"unit":"ZR8-é\"1","operator":"A. Berg","station":null,"attempt":2,"retest":true,
"profile":{"name":"Twin – B","passed":false,"modules":[
{"type":99,"name":"ORVAN ZR8 LDG Gear Modul","rule":"required","minVersion":2,"version":2,"outcome":"pass","passed":true},
{"type":98,"name":"ORVAN ZR8 PowerQuadrant Modul","rule":"required","minVersion":5,"version":null,"outcome":"missing","passed":false},
{"type":50,"name":"Unknown I2C Device","rule":"unexpected","minVersion":0,"version":1,"outcome":"unexpected","passed":false}]},
"modules":[
{"type":99,"version":2,"name":"ORVAN ZR8 LDG Gear Modul"},
{"type":50,"version":1,"name":"Unknown I2C Device"}],
"coverage":{"run":true,"requiredCount":2,"seenCount":1,"items":[
{"slot":36,"module":99,"groupBox":"LND-Gear - Panel","label":"WARN HORN","value":"off","required":true,"seen":true,"firstSeenSeconds":1.500,"outcome":"pass"},
{"slot":36,"module":99,"groupBox":"LND-Gear - Panel","label":"WARN HORN","value":"lit","required":true,"seen":false,"firstSeenSeconds":null,"outcome":"fail"},
{"slot":200,"module":null,"groupBox":null,"label":null,"value":"x","required":false,"seen":true,"firstSeenSeconds":2.001,"outcome":"not required"}]},
"outputTest":[
{"step":"gear lights green","answer":"y"},
{"step":"hobbs \"meter\"","answer":"n"}],
"link":{"adapter":{"serialNumber":"FT4XK2A1","description":"ZR8 <Mainboard>"},"events":[{"t":12.340,"state":"lost"},{"t":13.021,"state":"restored"}],"health":{"bytes":51234,"records":17011,"dropped":1,"cutOff":2,"bytesPerSecond":1210.5}}}
)"},
        {false,
         R"({"formatVersion":2,"runId":"0f1e2d3c4b5a69788796a5b4c3d2e1f0","startedAt":"2024-05-02T14:03:12+02:00","seconds":31.246,"connection":"USB - ZR8 \"Mainboard\"","mainboard":"17A\u0001\u00e9","passed":false,"problems":["3 of 108 bytes dropped","no id\\"],"toolVersion":"1.4.0","endedAt":"2024-05-02T14:03:44+02:00",
"unit":"ZR8-é\"1","operator":null,"station":null,"attempt":null,"retest":null,
"profile":null,
"modules":[
{"type":99,"version":2,"name":"ORVAN ZR8 LDG Gear Modul"},
{"type":50,"version":1,"name":"Unknown I2C Device"}],
"coverage":{"run":true,"requiredCount":2,"seenCount":1,"items":[
{"slot":36,"module":99,"groupBox":"LND-Gear - Panel","label":"WARN HORN","value":"off","required":true,"seen":true,"firstSeenSeconds":1.500,"outcome":"pass"},
{"slot":36,"module":99,"groupBox":"LND-Gear - Panel","label":"WARN HORN","value":"lit","required":true,"seen":false,"firstSeenSeconds":null,"outcome":"fail"},
{"slot":200,"module":null,"groupBox":null,"label":null,"value":"x","required":false,"seen":true,"firstSeenSeconds":2.001,"outcome":"not required"}]},
"outputTest":[
{"step":"gear lights green","answer":"y"},
{"step":"hobbs \"meter\"","answer":"n"}],
"link":{"adapter":null,"events":[{"t":12.340,"state":"lost"},{"t":13.021,"state":"restored"}],"health":{"bytes":51234,"records":17011,"dropped":1,"cutOff":2,"bytesPerSecond":1210.5}}}
)"},
    };
    for (const auto& c : cases) {
        // The streamed flag names the variant that failed.
        EXPECT_EQ(sessionReportJson(goldenReport(c.withProfile)), c.expected) << c.withProfile;
    }
}

// withRaw adds a raw member last, written as an empty string when the event carries no bytes.
TEST(JsonOutput, EventLinesKeepTheirLayout) {
    const std::vector<MonitorEvent> events = goldenEvents();
    const struct {
        std::size_t event;
        bool withRaw;
        const char* expected;
    } cases[] = {
        {0, true,
         R"({"t":1.234568,"event":"slot","slot":35,"group":"Trim - Panel","label":"ELEV TRIM","old":-3,"new":-2,"oldText":"down","newText":"up \"1\"","raw":"18 ad 81"})"},
        {0, false,
         R"({"t":1.234568,"event":"slot","slot":35,"group":"Trim - Panel","label":"ELEV TRIM","old":-3,"new":-2,"oldText":"down","newText":"up \"1\""})"},
        {1, true,
         R"({"t":0.000000,"event":"module","type":50,"version":1,"name":"Unknown\u007f","raw":""})"},
        {1, false,
         R"({"t":0.000000,"event":"module","type":50,"version":1,"name":"Unknown\u007f"})"},
        {2, true, R"({"t":1234567.500000,"event":"mainboard","text":"17A-3-5","raw":""})"},
        {2, false, R"({"t":1234567.500000,"event":"mainboard","text":"17A-3-5"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatEventJson(events[c.event], c.withRaw), c.expected) << c.event;
    }
    // A true flag is a lost link, as in the report's link events.
    EXPECT_EQ(formatLinkEventJson({12.5, true}),
              R"({"t":12.500000,"event":"link","state":"lost"})");
    // 0.0000004 rounds to 0.000000 at six decimals.
    EXPECT_EQ(formatLinkEventJson({0.0000004, false}),
              R"({"t":0.000000,"event":"link","state":"restored"})");
}

// The placeholder ends in a line break; attempt 1 gives retest false and attempt 3 gives true.
TEST(JsonOutput, RunningPlaceholderKeepsItsLayout) {
    EXPECT_EQ(runningReportJson("ZR8-\xc3\xa9\"1", 1),
              R"({"unit":"ZR8-é\"1","attempt":1,"retest":false,"result":"running"}
)");
    EXPECT_EQ(runningReportJson("U", 3),
              R"({"unit":"U","attempt":3,"retest":true,"result":"running"}
)");
}

// Commas between members and elements only, whatever is nested or empty; a line break lands after
// the comma, before what was asked for.
TEST(JsonOutput, WriterPlacesCommasAndLineBreaks) {
    // Empty containers and nesting at several depths must bring neither stray nor missing commas.
    JsonWriter nested;
    nested.beginObject().key("a").beginArray().endArray().key("b").beginObject().endObject();
    nested.key("c").beginArray().beginArray().endArray().null().beginObject().endObject();
    nested.endArray().endObject();
    EXPECT_EQ(nested.str(), R"({"a":[],"b":{},"c":[[],null,{}]})");

    // breakLine puts the line break after the comma the next member brings, as -1,\n shows; right
    // after an opening bracket no comma comes before it.
    JsonWriter lines;
    lines.beginObject().key("x").integer(-1).breakLine().key("list").beginArray();
    // The largest 64-bit unsigned value must be written out in full.
    lines.breakLine().unsignedInteger(18446744073709551615ull).breakLine().boolean(false);
    lines.endArray().breakLine().key("y").text("\x1f\"").endObject();
    EXPECT_EQ(lines.str(),
              "{\"x\":-1,\n\"list\":[\n18446744073709551615,\nfalse],\n\"y\":\"\\u001f\\\"\"}");
}

// fixed must not clip a value of any size: 1e300 with one decimal runs past 300 characters.
TEST(JsonOutput, WriterFixedTakesAnyMagnitude) {
    JsonWriter json;
    json.beginArray().fixed(1e300, 1).fixed(-0.25, 1).fixed(2.5, 0).endArray();
    const std::string text = json.str();
    ASSERT_GT(text.size(), 300u);
    EXPECT_EQ(text.substr(0, 5), "[1000");
    // -0.25 and 2.5 are exact ties and come out as -0.2 and 2, rounded to the even digit.
    EXPECT_EQ(text.substr(text.size() - 10), ".0,-0.2,2]");
}

}  // namespace
