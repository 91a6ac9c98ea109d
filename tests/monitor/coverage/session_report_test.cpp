// The session report: where its two files go, that the JSON parses and carries what the session
// saw, that text from the panel cannot break out of either document. Writing the files is the
// claimed files' part (tests/monitor/production).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/coverage/profile_verdict.h"
#include "monitor/coverage/report_junit.h"
#include "monitor/coverage/session_report.h"
#include "monitor/coverage/verdict_json.h"
#include "monitor/coverage/verdict_text.h"
#include "tests/monitor/coverage/mini_json.h"
#include "text/text_escape.h"

namespace {

// Quotes, markup, an apostrophe, control bytes, a byte outside ASCII, an ampersand, a backslash.
const std::string kHostile =
    std::string("17A\"<script>alert('x')</script>") + "\x01" + "\x7f" + "\xe9" + "&\\";
// This is the HTML form of kHostile. Quotes, apostrophes, angle brackets and the ampersand become
// entities, the two control bytes become visible backslash-hex text, the byte outside ASCII
// becomes a numeric reference, and the backslash stays as it is.
const std::string kHostileHtml =
    "17A&quot;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;\\x01\\x7F&#xE9;&amp;\\";

// This report fails. Slot 36's seen "off" and unseen "lit" are both required, and slot 0's "up" is
// seen but not required. The hostile text goes into the mainboard, one module name and one output
// step.
SessionReport sampleReport() {
    SessionReport report;
    report.startedAt = "2024-05-02T14:03:12+02:00";
    report.seconds = 31.25;
    report.connection = "COM5";
    report.mainboard = kHostile;
    report.modules = {{99, 2, "ORVAN ZR8 LDG Gear Modul"}, {50, 1, kHostile}};
    report.coverageRun = true;
    report.coverage = {reportItem({36, "off", true, 1.5}, true),
                       reportItem({36, "lit", false, 0.0}, true),
                       reportItem({0, "up", true, 2.0}, false)};
    // Each answer is one character: y, n, or ? for a step that was not answered.
    report.outputTest = {{"gear lights green", 'y'}, {kHostile, 'n'}, {"hobbs meter runs", '?'}};
    return report;
}

// A path ending in .html, in any letter case, is used as given for the HTML and gets .json for the
// JSON. Any other path is the JSON as given, and the HTML replaces its last extension or adds
// .html when there is none.
TEST(SessionReport, TheHtmlGoesBesideTheJson) {
    const struct {
        const char* path;
        const char* json;
        const char* html;
    } cases[] = {
        {"out/report.json", "out/report.json", "out/report.html"},
        {"out/report", "out/report", "out/report.html"},
        {"out/report.HTML", "out/report.json", "out/report.HTML"},
        {"run.v2/report", "run.v2/report", "run.v2/report.html"},
        {"C:\\bench.d\\report", "C:\\bench.d\\report", "C:\\bench.d\\report.html"},
        {"out/.report", "out/.report", "out/.report.html"},
        {"report.log.txt", "report.log.txt", "report.log.html"},
    };
    // Dots in folder names and a leading dot in the file name are not extensions, and backslashes
    // separate folders just as slashes do.
    for (const auto& c : cases) {
        const SessionReportPaths paths = sessionReportPaths(c.path);
        EXPECT_EQ(paths.json, c.json) << c.path;
        EXPECT_EQ(paths.html, c.html) << c.path;
    }
}

// Every byte must be a newline or printable ASCII, so the control bytes and the byte outside ASCII
// reach the JSON only as escapes. Reading the JSON back still yields kHostile unchanged.
TEST(SessionReport, JsonParsesAndCarriesThePanelsTextUnchanged) {
    const std::string json = sessionReportJson(sampleReport());
    for (const char c : json) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(c == '\n' || (byte >= 0x20 && byte < 0x7F)) << "raw byte " << int{byte};
    }
    JsonValue root;
    ASSERT_TRUE(JsonReader(json).read(root)) << json;
    EXPECT_EQ(root["mainboard"].text, kHostile);
    EXPECT_EQ(root["connection"].text, "COM5");
    EXPECT_DOUBLE_EQ(root["seconds"].number, 31.25);
    // The run fails because "lit" was not seen and one output step was answered no.
    EXPECT_FALSE(root["passed"].boolean);
    ASSERT_EQ(root["modules"].array.size(), 2u);
    EXPECT_EQ(root["modules"][1]["name"].text, kHostile);
    EXPECT_EQ(root["modules"][1]["type"].number, 50);

    const JsonValue& coverage = root["coverage"];
    EXPECT_TRUE(coverage["run"].boolean);
    EXPECT_EQ(root["formatVersion"].number, 2);
    // Counts are named as counts; "required" and "seen" are each item's booleans.
    EXPECT_EQ(coverage["requiredCount"].number, 2);
    EXPECT_EQ(coverage["seenCount"].number, 1);
    EXPECT_EQ(coverage.object.count("required"), 0u);
    EXPECT_EQ(coverage.object.count("seen"), 0u);
    ASSERT_EQ(coverage["items"].array.size(), 3u);
    const JsonValue& lit = coverage["items"][1];
    EXPECT_EQ(lit["groupBox"].text, "LND-Gear - Panel");
    EXPECT_EQ(lit["label"].text, "WARN HORN");
    EXPECT_EQ(lit["value"].text, "lit");
    EXPECT_TRUE(lit["required"].boolean);
    EXPECT_FALSE(lit["seen"].boolean);
    // An unseen item carries null where the time would be, not the 0.0 its record holds.
    EXPECT_EQ(lit["firstSeenSeconds"].type, JsonValue::Type::Null);
    EXPECT_DOUBLE_EQ(coverage["items"][0]["firstSeenSeconds"].number, 1.5);
    EXPECT_FALSE(coverage["items"][2]["required"].boolean);

    ASSERT_EQ(root["outputTest"].array.size(), 3u);
    EXPECT_EQ(root["outputTest"][1]["step"].text, kHostile);
    EXPECT_EQ(root["outputTest"][1]["answer"].text, "n");
}

// The raw script tag, the control byte and the byte outside ASCII must be absent; only their
// escaped forms may appear.
TEST(SessionReport, HtmlEscapesThePanelsTextAndMarksWhatWasNotSeen) {
    const std::string html = sessionReportHtml(sampleReport());
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find('\x01'), std::string::npos);
    EXPECT_EQ(html.find('\xe9'), std::string::npos);
    // Each search restarts one byte past the previous match, counting every place where the
    // escaped text begins.
    std::size_t escaped = 0;
    for (std::size_t at = html.find(kHostileHtml); at != std::string::npos;
         at = html.find(kHostileHtml, at + 1)) {
        ++escaped;
    }
    EXPECT_EQ(escaped, 4u) << "mainboard, module name, output step and its reason";
    // The unseen "lit" is marked missing, while the seen "off" appears without that class. Below,
    // 31.25 s is shown with one decimal, as 31.3 s.
    EXPECT_NE(html.find("<span class=\"value missing\">lit</span>"), std::string::npos);
    EXPECT_NE(html.find(">off</span>"), std::string::npos);
    EXPECT_EQ(html.find("value missing\">off"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"banner fail\">FAIL</p>"), std::string::npos);
    EXPECT_NE(html.find("31.3 s"), std::string::npos);
    // The module that did not announce itself is named, not checked.
    EXPECT_NE(html.find("announce themselves: Single - Panel 1."), std::string::npos);
}

// Module 99 is present at version 2, with a name that fills the whole field and has no terminator.
TEST(SessionReport, ModulesAndCoverageComeFromTheRegistryAndTheTracker) {
    ModuleRegistry registry;
    registry.entries[99].present = 1;
    registry.entries[99].version = 2;
    std::fill(std::begin(registry.entries[99].name), std::end(registry.entries[99].name), 'A');
    registry.entries[16].version = 3;  // a version without the module announced
    ReportState state;
    // Slots 36 and 0 are received, and the tracker observes them at 4.0 s. The announced 99 is the
    // only module owing values, and the check below shows its slots are 36 to 39.
    state.receivedSlots[36] = 1;
    state.receivedSlots[0] = 1;
    CoverageTracker tracker;
    std::vector<int> seen;
    tracker.observe(state, registry, 4.0, seen);

    const std::vector<SessionReport::Module> modules = announcedModules(registry);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].type, 99);
    EXPECT_EQ(modules[0].version, 2);
    EXPECT_EQ(modules[0].name, std::string(kModuleNameSize, 'A'));  // no terminator: cut at the end

    // addCoverage gives the report one entry per tracker item and marks the check as run.
    SessionReport report;
    addCoverage(report, tracker);
    EXPECT_TRUE(report.coverageRun);
    ASSERT_EQ(report.coverage.size(), tracker.items().size());
    int required = 0;
    for (const ReportItem& entry : report.coverage) {
        required += entry.required() ? 1 : 0;
        EXPECT_EQ(entry.required(), entry.item.slot >= 36 && entry.item.slot <= 39);
        // Only a required item passes or fails, and it passes exactly when it was seen.
        EXPECT_EQ(entry.outcome == ItemOutcome::Pass, entry.required() && entry.item.seen);
        EXPECT_EQ(entry.failed(), entry.required() && !entry.item.seen);
    }
    EXPECT_EQ(required, tracker.requiredCount());
    JsonValue root;
    ASSERT_TRUE(JsonReader(sessionReportJson(report)).read(root));
    EXPECT_EQ(root["coverage"]["seenCount"].number,
              1);  // the horn; slot 0 belongs to no announced module
}

// Under the banner, before any table: the run's problems, then the modules, the values and the
// output steps that failed; with nothing received the modules and values are not listed.
TEST(SessionReport, HtmlReasonsComeUnderTheBannerMostBasicFirst) {
    // The sample gains a profile whose only module is outdated, plus a unit on its second attempt.
    // Each reason must appear after the fail banner in the listed order, and each search starts
    // where the previous one matched.
    SessionReport report = sampleReport();
    report.profile.run = true;
    report.profile.name = "Bench <B>";
    ProfileItem outdated;
    outdated.type = 98;
    outdated.minVersion = 6;
    outdated.version = 5;
    outdated.outcome = ProfileOutcome::Outdated;
    report.profile.items = {outdated};
    report.record.unit = "ZR8-7";
    report.record.attempt = 2;
    const std::string module =
        "module 98 ORVAN ZR8 PowerQuadrant Modul, version 6 or later: announced version 5";
    const std::string value = "LND-Gear - Panel / WARN HORN: lit: not seen";
    const std::string step = "output test: hobbs meter runs: not answered";
    // With no problem, four items fail: the module, the unseen value, and the two steps answered
    // no and not at all. When nothing is received, only the two steps are counted, and neither the
    // module nor the value is listed.
    const struct {
        const char* problem;  // kind, "" for none
        std::vector<std::string> reasons;
    } cases[] = {
        {"", {"4 items not met:", module, value, step}},
        {"not identified",
         {"the mainboard did not identify itself", "4 items not met:", module, value, step}},
        {"nothing received",
         {"nothing received", "No item could be met", "2 items not met:", step}},
    };
    for (const auto& c : cases) {
        report.problems.clear();
        // The message depends on the kind: the mainboard message for "not identified", and
        // otherwise a message about nothing received.
        if (*c.problem != '\0') {
            report.problems.push_back({c.problem, std::string(c.problem) == "not identified"
                                                      ? "the mainboard did not identify itself"
                                                      : "nothing received from COM5 in 2.0 s"});
        }
        const std::string html = sessionReportHtml(report);
        std::size_t at = html.find("<p class=\"banner fail\">");
        ASSERT_NE(at, std::string::npos);
        for (const std::string& reason : c.reasons) {
            // htmlText escapes each reason the way the document does, so markup inside a reason
            // still matches.
            const std::size_t next = html.find(htmlText(reason), at);
            ASSERT_NE(next, std::string::npos) << c.problem << ": " << reason;
            at = next;
        }
        // The unit and profile lines come after the reasons, and the escaped profile name appears
        // before the first table.
        const std::size_t unit = html.find("<b>Unit</b> ZR8-7 (attempt 2, retest)", at);
        const std::size_t profile = html.find("<b>Profile</b> Bench &lt;B&gt;", unit);
        EXPECT_NE(unit, std::string::npos) << c.problem;
        EXPECT_LT(profile, html.find("<table")) << c.problem;
        if (std::string(c.problem) == "nothing received") {
            EXPECT_EQ(html.find("<li>" + htmlText(value)), std::string::npos);
        }
    }
}

// One verdict for the run: the exit status, the JSON line's counts and every document read it,
// so a module that announced itself unasked fails the run as surely as a value not seen, and a
// profile whose only module is optional and stayed away owes nothing.
TEST(SessionReport, TheVerdictCountsEveryItemOnce) {
    using O = ProfileOutcome;
    // Builds a module item for an outcome. Unexpected modules are outside the profile, only
    // OptionalAbsent is optional, and Missing and OptionalAbsent carry version -1.
    const auto module = [](int type, O outcome) {
        ProfileItem item;
        item.type = type;
        item.outcome = outcome;
        item.inProfile = outcome != O::Unexpected;
        item.optional = outcome == O::OptionalAbsent;
        item.version = outcome == O::Missing || outcome == O::OptionalAbsent ? -1 : 3;
        return item;
    };
    // seen and notSeen are required values. notOwed is not required and never counts.
    const ReportItem seen = reportItem({36, "off", true, 1.5}, true);
    const ReportItem notSeen = reportItem({36, "lit", false, 0.0}, true);
    const ReportItem notOwed = reportItem({0, "up", false, 0.0}, false);
    const RunProblem deaf{"not identified", "the mainboard did not identify itself"};
    // "all met" counts the present module plus the seen value, 2 of 2. An unexpected module counts
    // as one required item that is never met, 1 of 2. An optional module that stayed away adds
    // nothing, so 0 of 0 passes, while 0 of 0 without a profile fails. A problem, or a step
    // answered n or ?, fails the run without changing the counts.
    const struct {
        const char* name;
        bool profile;
        std::vector<ProfileItem> modules;
        std::vector<ReportItem> values;
        std::vector<char> answers;
        std::vector<RunProblem> problems;
        int met;
        int required;
        bool passed;
    } cases[] = {
        {"all met", true, {module(99, O::Present)}, {seen, notOwed}, {}, {}, 2, 2, true},
        {"unexpected module", true, {module(50, O::Unexpected)}, {seen}, {}, {}, 1, 2, false},
        {"value not seen", false, {}, {seen, notSeen}, {}, {}, 1, 2, false},
        {"optional module away", true, {module(7, O::OptionalAbsent)}, {}, {}, {}, 0, 0, true},
        {"nothing owed without a profile", false, {}, {notOwed}, {}, {}, 0, 0, false},
        {"a problem", false, {}, {seen}, {}, {deaf}, 1, 1, false},
        {"output step not seen", false, {}, {seen}, {'y', 'n'}, {}, 1, 1, false},
        {"output step not answered", false, {}, {seen}, {'?'}, {}, 1, 1, false},
        {"output steps seen", true, {module(99, O::Present)}, {seen}, {'y'}, {}, 2, 2, true},
    };
    for (const auto& c : cases) {
        SessionReport report;
        report.coverageRun = true;
        report.profile.run = c.profile;
        report.profile.name = "Bench";
        report.profile.items = c.modules;
        report.coverage = c.values;
        for (const char answer : c.answers) {
            report.outputTest.push_back({"gear lights green", answer});
        }
        report.problems = c.problems;
        // The JSON's passed flag and the HTML banner must both agree with runVerdict.
        const RunVerdict verdict = runVerdict(report);
        EXPECT_EQ(verdict.met, c.met) << c.name;
        EXPECT_EQ(verdict.required, c.required) << c.name;
        EXPECT_EQ(verdict.passed(), c.passed) << c.name;
        const std::string json = sessionReportJson(report);
        const std::string html = sessionReportHtml(report);
        EXPECT_NE(json.find(c.passed ? "\"passed\":true" : "\"passed\":false"), std::string::npos)
            << c.name;
        EXPECT_NE(html.find(c.passed ? "banner pass" : "banner fail"), std::string::npos) << c.name;
        // On a pass, the HTML summary names the same required total that the verdict counted.
        if (c.passed) {
            // The summary names the same total as the terminal's JSON line.
            const std::string items = std::to_string(c.required) + " item";
            EXPECT_NE(html.find("Passed: all " + items), std::string::npos) << c.name;
        }
    }
    // Without the check only the output steps decide.
    SessionReport outputsOnly;
    outputsOnly.outputTest = {{"hobbs meter runs", 'y'}};
    EXPECT_TRUE(runVerdict(outputsOnly).passed());
    outputsOnly.outputTest[0].answer = 'n';
    EXPECT_FALSE(runVerdict(outputsOnly).passed());
}

// The --json verdict line and the terminal's lines are two writers over the one record: both name
// the same failing items in the same order (the module first), and the same counts.
TEST(SessionReport, TheJsonVerdictLineListsWhatTheTextVerdictMisses) {
    // The profile names only module 18, which never announces itself. Once it is applied to an
    // empty tracker, all of module 18's values are owed along with the module.
    CoverageTracker tracker;
    PanelProfile profile;
    profile.name = "Bench";
    profile.modules.push_back({});
    profile.modules.back().type = 18;  // required, never announced: its values are owed as well
    applyProfile(tracker, profile);
    // missing keeps ProfileItem's defaults apart from its type. unexpected is module 50, outside
    // the profile and announced at version 1.
    ProfileItem missing;
    missing.type = 18;
    ProfileItem unexpected;
    unexpected.type = 50;
    unexpected.inProfile = false;
    unexpected.version = 1;
    unexpected.outcome = ProfileOutcome::Unexpected;
    const std::vector<ProfileItem> items = {missing, unexpected};

    SessionReport report;
    report.seconds = 2.5;
    addCoverage(report, tracker);
    report.profile.run = true;
    report.profile.items = items;
    const RunVerdict verdict = runVerdict(report);
    const std::string line = verdictJsonLine(report, verdict);

    const CheckCount count = checkCount(tracker, items);
    // More than two required items shows that module 18's values are counted besides the two
    // modules.
    ASSERT_GT(count.required, 2);
    // The line starts with the event, the result and an empty problems list. It then gives the
    // counts and the seconds with three decimals, 2.500, where the text writes 2.5.
    EXPECT_EQ(line.find("{\"event\":\"coverage\",\"result\":\"FAIL\",\"problems\":[],"), 0u)
        << line;
    EXPECT_NE(line.find("\"seen\":" + std::to_string(count.met) +
                        ",\"required\":" + std::to_string(count.required) + ",\"seconds\":2.500,"),
              std::string::npos)
        << line;
    // Each text line after the header, with its two-space indent removed, must occur quoted in the
    // JSON line at or after the previous match. This shows both writers list the same items in the
    // same order.
    std::size_t at = line.find("\"missing\":[");
    const std::vector<std::string> text = verdictTextLines(report, verdict);
    const int failed = count.required - count.met;
    ASSERT_EQ(text.size(), static_cast<std::size_t>(failed) + 1);
    EXPECT_EQ(text[0], "FAIL: " + std::to_string(failed) + " of " + std::to_string(count.required) +
                           " items not met after 2.5 s:");
    EXPECT_EQ(text[1].rfind("  module 18 ", 0), 0u) << text[1];
    for (std::size_t i = 1; i < text.size(); ++i) {
        const std::string name = text[i].substr(2);
        const std::size_t next = line.find("\"" + name + "\"", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
}

// The suite's timestamp is the start without its offset (the JUnit schemas' form), left out when
// the start is not a time; the host is escaped as typed text and never empty.
TEST(SessionReport, JunitSuiteNamesTheStartAndTheHost) {
    // A start with an offset gives a timestamp without the offset, and an empty host becomes
    // localhost. Markup characters in the host are escaped, and a byte that completes no character
    // is replaced. A start of "-", or one with a space instead of T, gives no timestamp attribute.
    const struct {
        const char* startedAt;
        const char* host;
        const char* attributes;  // as they end the <testsuite> start tag
    } cases[] = {
        {"2024-05-02T14:03:12+02:00", "bench-2",
         " timestamp=\"2024-05-02T14:03:12\" hostname=\"bench-2\">"},
        {"2023-12-31T19:00:00-05:00", "",
         " timestamp=\"2023-12-31T19:00:00\" hostname=\"localhost\">"},
        {"-", "a<b>&\"c\" \xc3\xa9\x80",
         " hostname=\"a&lt;b&gt;&amp;&quot;c&quot; \xc3\xa9\xef\xbf\xbd\">"},
        {"2024-05-02 14:03:12", "x", " hostname=\"x\">"},
    };
    for (const auto& c : cases) {
        SessionReport report = sampleReport();
        report.startedAt = c.startedAt;
        report.record.hostName = c.host;
        const std::string xml = sessionReportJunit(report);
        const std::size_t start = xml.find("<testsuite ");
        ASSERT_NE(start, std::string::npos);
        // The tag runs from "<testsuite " to its first '>'. Its end must match the expected
        // attributes exactly, and it may hold a timestamp only when one is expected.
        const std::string tag = xml.substr(start, xml.find('>', start) + 1 - start);
        const std::string ending = c.attributes;
        ASSERT_GE(tag.size(), ending.size());
        EXPECT_EQ(tag.substr(tag.size() - ending.size()), ending) << c.startedAt;
        EXPECT_EQ(tag.find("timestamp") != std::string::npos,
                  ending.find("timestamp") != std::string::npos)
            << tag;
    }
}

#if !defined(_WIN32)
// This test is built only outside Windows because it uses setenv, unsetenv and tzset.
TEST(SessionReport, LocalTimeCarriesItsOffsetFromUtc) {
    const char* saved = std::getenv("TZ");
    // The current TZ is saved, or noted as unset, so that the process's zone can be restored after
    // the cases.
    const std::string previous = saved != nullptr ? saved : "";
    // POSIX zones count offsets west of Greenwich as positive, so "EST5" prints -05:00 and
    // "IST-5:30" prints +05:30. Half-hour offsets keep their minutes.
    const struct {
        const char* zone;  // POSIX form: the offset is west of Greenwich
        std::time_t when;
        const char* text;
    } cases[] = {
        {"UTC0", 1704067200, "2024-01-01T00:00:00+00:00"},
        {"EST5", 1704067200, "2023-12-31T19:00:00-05:00"},
        {"IST-5:30", 1704067200, "2024-01-01T05:30:00+05:30"},
        {"NZST-12", 1719791999, "2024-07-01T11:59:59+12:00"},
        {"NST3:30", 1709251200, "2024-02-29T20:30:00-03:30"},
    };
    for (const auto& c : cases) {
        // tzset makes the C library read the changed TZ before localIsoTime converts the time.
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(localIsoTime(c.when), c.text) << c.zone;
    }
    // A TZ that was unset before is unset again rather than set to an empty string, because an
    // empty TZ is not the same as no TZ.
    if (saved != nullptr) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
#endif

}  // namespace
