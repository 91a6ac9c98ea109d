// JUnit XML from the session report.
#include "monitor/coverage/report_junit.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "monitor/catalog/slot_catalog.h"
#include "monitor/coverage/decimal_text.h"
#include "text/text_escape.h"
#include "text/user_text.h"

namespace {

// htmlText() writes only the five predefined entities, &#xXX; for bytes 0x80..0xFF and the
// visible text \xXX for control characters: all of it well-formed XML 1.0 text and attribute
// content.
std::string xml(const std::string& text) {
    return htmlText(text);
}

// One <testcase>. seconds stays 0 except for a coverage item that was seen; failureType and
// message are written only when failed is true.
struct TestCase {
    std::string className;
    std::string name;
    double seconds = 0.0;
    bool failed = false;
    std::string failureType;
    std::string message;
};

// Writes a property whose value the tool produced, escaped with xml(). userProperty() is used
// instead for text a person typed.
std::string property(const char* name, const std::string& value) {
    return std::string("      <property name=\"") + name + "\" value=\"" + xml(value) + "\"/>\n";
}

// The text the user typed (unit, operator, station, profile name): raw UTF-8, which the
// document's declaration names.
std::string userProperty(const char* name, const std::string& value) {
    return std::string("      <property name=\"") + name + "\" value=\"" + userMarkupText(value) +
           "\"/>\n";
}

// Builds the cases in the order they are written: the run's problems, then the profile's required
// items, then the required coverage items, then every output-test step. For example, 1 problem, 3
// required modules, 100 required values and 2 steps give 106 cases.
std::vector<TestCase> testCases(const SessionReport& report) {
    std::vector<TestCase> cases;
    // The run's own problems lead: they explain every failure below them.
    for (const RunProblem& problem : report.problems) {
        TestCase entry;
        // A "not identified" problem is filed under mainboard. "nothing received" and "link
        // unhealthy" are filed under link.
        entry.className = problem.kind == "not identified" ? "mainboard" : "link";
        entry.name = problem.kind;
        entry.failed = true;
        entry.failureType = problem.kind;
        entry.message = problem.text;
        cases.push_back(std::move(entry));
    }
    for (const ProfileItem& item : report.profile.items) {
        // Profile items whose required() is false get no test case at all.
        if (!item.required()) {
            continue;
        }
        TestCase entry;
        entry.className = "modules";
        entry.name = profileItemName(item);
        entry.failed = !item.passed();
        entry.failureType = profileOutcomeWord(item.outcome);
        entry.message = profileItemProblem(item);
        cases.push_back(std::move(entry));
    }
    for (const ReportItem& result : report.coverage) {
        if (!result.required()) {
            continue;
        }
        const CoverageItem& item = result.item;
        TestCase entry;
        // A slot outside the catalog has no name to look up, so it is named by its number, e.g.
        // "slot -1".
        entry.className = item.slot >= 0 && item.slot < kSlotCount
                              ? slotName(item.slot)
                              : "slot " + std::to_string(item.slot);
        entry.name = item.value;
        // The case's time is when the value was first seen. An unseen value gets 0.
        entry.seconds = item.seen ? item.firstSeenSeconds : 0.0;
        entry.failed = result.failed();
        entry.failureType = "not seen";
        entry.message = "not seen: " + coverageItemName(item);
        cases.push_back(std::move(entry));
    }
    for (const SessionReport::OutputAnswer& answer : report.outputTest) {
        TestCase entry;
        entry.className = "output test";
        entry.name = answer.step;
        entry.failed = !answer.passed();
        // Only 'y' passes. For a failed step, 'n' gives "not seen" and any other answer, such as
        // '?', gives "not answered". The message then reads "not seen on the panel" or "not
        // answered on the panel".
        entry.failureType = answer.answer == 'n' ? "not seen" : "not answered";
        entry.message = entry.failureType + " on the panel";
        cases.push_back(std::move(entry));
    }
    return cases;
}

// The JUnit schemas' timestamp: the start in local time without its offset, "2024-05-02T14:03:12";
// "" when the start time is not one.
std::string junitTimestamp(const std::string& startedAt) {
    // substr() tolerates a shorter input, so a "-" from localIsoTime() yields a 1-character stamp
    // that the size check rejects. A full stamp loses its UTC offset suffix here.
    const std::string stamp = startedAt.substr(0, 19);
    const char* shape = "dddd-dd-ddTdd:dd:dd";
    if (stamp.size() != 19) {
        return "";
    }
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // A 'd' in the shape demands a digit; any other shape character must match exactly.
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i]) {
            return "";
        }
    }
    return stamp;
}

}  // namespace

// failures counts the same flag that decides whether a <failure> is written, so the totals match
// the elements. errors is always 0.
std::string sessionReportJunit(const SessionReport& report) {
    const std::vector<TestCase> cases = testCases(report);
    int failures = 0;
    for (const TestCase& entry : cases) {
        failures += entry.failed ? 1 : 0;
    }
    const std::string counts = " tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"0\"";
    const std::string time = " time=\"" + fixedDecimal(report.seconds, 3) + "\"";
    // An empty unit falls back to a fixed suite name.
    const std::string suite = report.record.unit.empty() ? "ZR8 panel" : report.record.unit;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"ZR8 panel test\"" + counts + time + ">\n";
    const std::string timestamp = junitTimestamp(report.startedAt);
    const std::string host = report.record.hostName.empty() ? "localhost" : report.record.hostName;
    // The timestamp attribute is left out entirely when the start time did not have the expected
    // shape.
    out += "  <testsuite name=\"" + userMarkupText(suite) + "\"" + counts + " skipped=\"0\"" +
           time + (timestamp.empty() ? "" : " timestamp=\"" + timestamp + "\"") + " hostname=\"" +
           userMarkupText(host) + "\">\n";
    out += "    <properties>\n";
    out += userProperty("unit", report.record.unit);
    // Attempt 0 or less gives an empty attempt and retest "false". Attempt 1 gives retest "false";
    // 2 or more gives "true".
    out +=
        property("attempt", report.record.attempt > 0 ? std::to_string(report.record.attempt) : "");
    out += property("retest", report.record.attempt > 1 ? "true" : "false");
    out += userProperty("operator", report.record.operatorName);
    out += userProperty("station", report.record.station);
    // The profile property is empty when no profile ran, whatever name the record holds.
    out += userProperty("profile", report.profile.run ? report.profile.name : "");
    out += property("connection", report.connection);
    out += property("mainboard", report.mainboard);
    out += property("startedAt", report.startedAt);
    out += property("endedAt", report.record.endedAt);
    out += property("toolVersion", report.record.toolVersion);
    out += "    </properties>\n";
    for (const TestCase& entry : cases) {
        out += "    <testcase classname=\"" + xml(entry.className) + "\" name=\"" +
               xml(entry.name) + "\" time=\"" + fixedDecimal(entry.seconds, 3) + "\"";
        // Passing cases are self-closed. A failing case's <failure> body reads "classname: name:
        // message", e.g. "modules: <item>: <problem>".
        if (!entry.failed) {
            out += "/>\n";
            continue;
        }
        out += ">\n      <failure type=\"" + xml(entry.failureType) + "\" message=\"" +
               xml(entry.message) + "\">" +
               xml(entry.className + ": " + entry.name + ": " + entry.message) +
               "</failure>\n    </testcase>\n";
    }
    out += "  </testsuite>\n</testsuites>\n";
    return out;
}
