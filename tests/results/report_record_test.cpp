// The report reader over reports as the monitor writes them and over damaged ones: a damaged
// report is refused whole, with a reason, and never fills part of a record.
#include <gtest/gtest.h>

#include "results/report_record.h"
#include "results/sha256.h"

namespace {

// A format-2 report of a failed retest with a profile, two coverage items, an output step and
// a lost link, as the monitor lays it out.
const std::string kReport = R"({"formatVersion":2,"runId":"0f1e2d3c4b5a69788796a5b4c3d2e1f0",
"startedAt":"2026-12-07T00:30:05+01:00","seconds":12.500,"connection":"FTDI FT4XK2A1",
"mainboard":"17A-3-5","passed":false,"problems":["link unhealthy: 7 of 10 bytes dropped"],
"toolVersion":"1.0.2","endedAt":"2026-12-07T00:30:18+01:00",
"unit":"ZR8-1001","operator":"J\u00fcrgen Wei\u00df","station":"Bench \"2\"","attempt":2,"retest":true,
"profile":{"name":"Twin B","passed":false,"modules":[
{"type":98,"name":"ORVAN ZR8 PowerQuadrant Modul","rule":"required","minVersion":6,"version":5,"outcome":"outdated","passed":false},
{"type":50,"name":"Extra","rule":"optional","minVersion":null,"version":null,"outcome":"optional, absent","passed":true}]},
"modules":[{"type":98,"version":5,"name":"ORVAN ZR8 PowerQuadrant Modul"}],
"coverage":{"run":true,"requiredCount":2,"seenCount":1,"items":[
{"slot":0,"module":18,"groupBox":"Single - Panel 1","label":"BATT MASTER","value":"up","required":true,"seen":true,"firstSeenSeconds":1.234,"outcome":"pass"},
{"slot":3,"module":18,"groupBox":"Single - Panel 1","label":"FUEL PUMP","value":"up","required":true,"seen":false,"firstSeenSeconds":null,"outcome":"fail"},
{"slot":700,"module":null,"groupBox":null,"label":null,"value":"x","required":false,"seen":false,"firstSeenSeconds":null,"outcome":"not required"}]},
"outputTest":[{"step":"gear lights green","answer":"n"}],
"link":{"adapter":{"serialNumber":"FT4XK2A1","description":"ZR8 Mainboard"},
"events":[{"t":3.500,"state":"lost"},{"t":4.250,"state":"restored"}],
"health":{"bytes":10,"records":3,"dropped":7,"cutOff":1,"bytesPerSecond":0.8}}}
)";

// The same run as a report of zr8-monitor 1.0.2 and earlier: no formatVersion, no runId, the
// counts under their old names, no outcomes.
const std::string kFormat1 = R"({"startedAt":"2026-12-07T10:00:00Z","seconds":1.0,
"connection":"COM5","mainboard":"","passed":true,"unit":"ZR8-7","operator":null,"station":null,
"coverage":{"run":true,"required":1,"seen":1,"items":[{"slot":0,"module":18,
"groupBox":"G","label":"L","value":"up","required":true,"seen":true,"firstSeenSeconds":0.5}]},
"outputTest":[]})";

// Replaces the first occurrence of from with to. If from is absent, it records a failure and
// returns the text unchanged, so a case built on a snippet that no longer matches cannot quietly
// test the undamaged report.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Reads kReport and checks fields from every part: the times, text decoded from JSON escapes, the
// verdict, profile, problems, adapter serial, link counts and events, and the items.
TEST(ReportRecord, ReadsEveryFieldOfAFormat2Report) {
    RunRecord run;
    std::string reason;
    ASSERT_EQ(readReportRecord(kReport, run, reason), ReportReading::Run) << reason;
    EXPECT_EQ(run.runId, "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_EQ(run.formatVersion, 2);
    // Local times become UTC, across midnight.
    EXPECT_EQ(run.startedAt, "2026-12-06T23:30:05Z");
    EXPECT_EQ(run.endedAt, "2026-12-06T23:30:18Z");
    EXPECT_EQ(run.unit, "ZR8-1001");
    EXPECT_EQ(run.operatorName, "J\xc3\xbcrgen Wei\xc3\x9f");
    EXPECT_EQ(run.station, "Bench \"2\"");
    EXPECT_EQ(run.attempt, 2);
    EXPECT_TRUE(run.retest);
    EXPECT_EQ(run.profile, "Twin B");
    // The verdict comes from "passed": false gives "fail".
    EXPECT_EQ(run.verdict, "fail");
    EXPECT_EQ(run.problems, std::vector<std::string>{"link unhealthy: 7 of 10 bytes dropped"});
    EXPECT_EQ(run.adapterSerial, "FT4XK2A1");
    // The counts come from link.health, and the serial from link.adapter.
    EXPECT_EQ(run.bytes, 10u);
    EXPECT_EQ(run.dropped, 7u);
    EXPECT_EQ(run.cutOff, 1u);
    ASSERT_EQ(run.linkEvents.size(), 2u);
    EXPECT_EQ(run.linkEvents[1].kind, "restored");
    EXPECT_DOUBLE_EQ(run.linkEvents[1].at, 4.25);

    // Modules, values, steps; failed only where an owed item was not met.
    ASSERT_EQ(run.items.size(), 6u);
    struct Expected {
        const char* kind;
        const char* group;
        const char* name;
        const char* outcome;
        bool failed;
    };
    // A module item is grouped as "module" and its type, and a coverage item as group box, " / "
    // and label. A coverage item with null group box and label is grouped as "slot" and its slot
    // number. The answer "n" gives outcome fail.
    const Expected expected[] = {
        {"module", "module 98", "ORVAN ZR8 PowerQuadrant Modul", "outdated", true},
        {"module", "module 50", "Extra", "optional, absent", false},
        {"value", "Single - Panel 1 / BATT MASTER", "up", "pass", false},
        {"value", "Single - Panel 1 / FUEL PUMP", "up", "fail", true},
        {"value", "slot 700", "x", "not required", false},
        {"output", "output test", "gear lights green", "fail", true},
    };
    for (std::size_t i = 0; i < run.items.size(); ++i) {
        EXPECT_EQ(run.items[i].kind, expected[i].kind) << i;
        EXPECT_EQ(run.items[i].group, expected[i].group) << i;
        EXPECT_EQ(run.items[i].name, expected[i].name) << i;
        EXPECT_EQ(run.items[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(run.items[i].failed, expected[i].failed) << i;
    }
    // A null firstSeenSeconds leaves hasFirstSeen false.
    EXPECT_TRUE(run.items[2].hasFirstSeen);
    EXPECT_DOUBLE_EQ(run.items[2].firstSeenSeconds, 1.234);
    EXPECT_FALSE(run.items[3].hasFirstSeen);
}

// A format-1 report has no runId, so the id is "sha256:" followed by the hex digest of the exact
// bytes read. A null operator reads as empty, and the item, which has no outcome in this format,
// reads as pass.
TEST(ReportRecord, AReportWithoutRunIdIsNamedByItsBytes) {
    RunRecord run;
    std::string reason;
    ASSERT_EQ(readReportRecord(kFormat1, run, reason), ReportReading::Run) << reason;
    EXPECT_EQ(run.formatVersion, 1);
    EXPECT_EQ(run.runId, "sha256:" + sha256Hex(kFormat1));
    EXPECT_EQ(run.verdict, "pass");
    EXPECT_EQ(run.operatorName, "");
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0].outcome, "pass");

    // Another file (a byte more) is another run.
    RunRecord other;
    // Any byte difference changes the digest, so the same content with a trailing newline counts
    // as another run.
    ASSERT_EQ(readReportRecord(kFormat1 + "\n", other, reason), ReportReading::Run) << reason;
    EXPECT_NE(other.runId, run.runId);
}

// Digests are compared as lowercase hex text of 64 characters. The million-byte input runs the
// block loop many times.
TEST(ReportRecord, Sha256MatchesTheStandardsVectors) {
    // FIPS 180-4 examples: empty, one block, and a message whose padding needs a second block.
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A report whose result is "running" reads as Running, and the record is left without a run id.
TEST(ReportRecord, ARunStillRunningIsNotARunYet) {
    RunRecord run;
    std::string reason;
    EXPECT_EQ(readReportRecord(R"({"unit":"ZR8-1","attempt":3,"retest":true,"result":"running"})",
                               run, reason),
              ReportReading::Running);
    EXPECT_TRUE(run.runId.empty());
}

// The surrogate pair joins into one four-byte sequence. The NUL, the lone surrogate and the byte
// 0xff each come out as the same three-byte sequence, so no NUL byte reaches the station text.
TEST(ReportRecord, TextEscapesDecodeToUtf8AndNulNeverGetsThrough) {
    RunRecord run;
    std::string reason;
    // A surrogate pair, a NUL, a lone surrogate, and a raw byte that is not UTF-8.
    const std::string report = replaced(kReport, R"("station":"Bench \"2\"")",
                                        "\"station\":\"\\ud83d\\udeeb|\\u0000|\\udc00|\xff\"");
    ASSERT_EQ(readReportRecord(report, run, reason), ReportReading::Run) << reason;
    EXPECT_EQ(run.station, "\xf0\x9f\x9b\xab|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd");
}

// Each case damages kReport in one place and must give Damaged, with a reason containing the
// listed fragment.
TEST(ReportRecord, DamagedReportsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // a part of the reason
    };
    // 40 opening and 40 closing brackets make an array nested 40 deep, put in place of mainboard's
    // value; that is deeper than the reader accepts.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    // "start not a time" uses a day the month lacks, and "start offset broken" drops the colon
    // from the offset. 1e300 is beyond any 64-bit count. The oversize case is blank text, which
    // alone would not be well-formed JSON, so the size check must give its own reason.
    const std::vector<Case> cases = {
        {"empty file", "", "not well-formed JSON"},
        {"cut short", kReport.substr(0, kReport.size() / 2), "not well-formed JSON"},
        {"text after it", kReport + "{}", "text after the JSON value"},
        {"trailing comma", replaced(kReport, "\"answer\":\"n\"}]", "\"answer\":\"n\"},]"),
         "not well-formed JSON"},
        {"a member twice",
         replaced(kReport, "\"passed\":false,", "\"passed\":false,\"passed\":true,"),
         "given twice"},
        {"nested too deep", replaced(kReport, "\"mainboard\":\"17A-3-5\"", "\"mainboard\":" + deep),
         "nested too deep"},
        {"not an object", "[1,2]", "not a JSON object"},
        {"raw control character", replaced(kReport, "Bench \\\"2\\\"", "Bench\t2"),
         "control character"},
        {"no start", replaced(kReport, "\"startedAt\"", "\"started\""), "\"startedAt\" is missing"},
        {"no verdict", replaced(kReport, "\"passed\":false,\"problems\"", "\"problems\""),
         "\"passed\" is missing"},
        {"start not a time", replaced(kReport, "2026-12-07T00:30:05+01:00", "2026-02-30T00:30:05Z"),
         "\"startedAt\" is not a time"},
        {"start offset broken",
         replaced(kReport, "2026-12-07T00:30:05+01:00", "2026-12-07T00:30:05+0100"),
         "\"startedAt\" is not a time"},
        {"attempt zero", replaced(kReport, "\"attempt\":2", "\"attempt\":0"), "\"attempt\""},
        {"attempt a fraction", replaced(kReport, "\"attempt\":2", "\"attempt\":1.5"),
         "\"attempt\""},
        {"attempt as text", replaced(kReport, "\"attempt\":2", "\"attempt\":\"2\""), "\"attempt\""},
        {"run id not hex",
         replaced(kReport, "0f1e2d3c4b5a69788796a5b4c3d2e1f0", "0f5t6w8u7l7b71513242g7b2k1l2s6qc"),
         "\"runId\""},
        {"newer format", replaced(kReport, "\"formatVersion\":2", "\"formatVersion\":3"),
         "report format 3 is newer"},
        {"steps not a list",
         replaced(kReport, R"("outputTest":[{"step":"gear lights green","answer":"n"}])",
                  R"("outputTest":{"step":"gear lights green","answer":"n"})"),
         "\"outputTest\" is not a list"},
        {"required not a boolean",
         replaced(kReport, "\"required\":true,\"seen\":false", "\"required\":1,\"seen\":false"),
         "\"required\" is not true or false"},
        {"unknown answer", replaced(kReport, "\"answer\":\"n\"", "\"answer\":\"maybe\""),
         "output-test answer"},
        {"negative count", replaced(kReport, "\"dropped\":7", "\"dropped\":-7"), "\"dropped\""},
        {"count too large", replaced(kReport, "\"bytes\":10,", "\"bytes\":1e300,"), "\"bytes\""},
        {"unknown link state", replaced(kReport, "\"state\":\"lost\"", "\"state\":\"gone\""),
         "neither lost nor restored"},
        {"too large", std::string(kReportRecordLimit + 1, ' '), "larger than 8 MiB"},
    };
    for (const Case& c : cases) {
        RunRecord run;
        // The marker unit must survive each refusal, which shows the reader writes no field before
        // it accepts the whole report.
        run.unit = "untouched";
        std::string reason;
        EXPECT_EQ(readReportRecord(c.text, run, reason), ReportReading::Damaged) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(run.unit, "untouched") << c.name;
    }
}

// A positive offset is subtracted and a negative one added: 14:03:12+02:00 gives 12:03:12Z. A
// -05:30 offset at 22:00 on the last day of a year gives 03:30 on the first day of the next year.
// A +01:00 time just after midnight on the first of March of a leap year lands on the leap day.
TEST(ReportRecord, LocalTimesBecomeUtc) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2026-12-07T14:03:12+02:00", "2026-12-07T12:03:12Z"},
        {"2026-12-31T22:00:00-05:30", "2027-01-01T03:30:00Z"},
        {"2024-03-01T00:15:00+01:00", "2024-02-29T23:15:00Z"},
        {"2026-12-07T14:03:12Z", "2026-12-07T14:03:12Z"},
    };
    for (const auto& c : cases) {
        std::string utc;
        EXPECT_TRUE(utcFromIsoTime(c.first, utc)) << c.first;
        EXPECT_EQ(utc, c.second) << c.first;
    }
    // Each is refused: a space instead of T, month 13, a leap day in a year without one, hour 24,
    // no offset at all, and a one-digit offset hour.
    for (const char* bad :
         {"2026-12-07 14:03:12Z", "2026-13-07T14:03:12Z", "2025-02-29T10:00:00Z",
          "2026-12-07T24:00:00Z", "2026-12-07T14:03:12", "2026-12-07T14:03:12+2:00"}) {
        std::string utc;
        EXPECT_FALSE(utcFromIsoTime(bad, utc)) << bad;
    }
}

}  // namespace
