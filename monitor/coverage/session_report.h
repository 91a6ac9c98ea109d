// The report of a monitor session, written as JSON and, beside it, as a self-contained HTML page
// for the bench log: mainboard and modules, coverage by group box, the output test's answers.
//
// JSON shape (all text as the panel sent it, escaped; numbers with '.' whatever the locale):
//
//     {"formatVersion":2,"runId":"0f1e2d3c4b5a69788796a5b4c3d2e1f0",
//      "startedAt":"2024-05-02T14:03:12+02:00","seconds":12.345,
//      "connection":"COM5","mainboard":"17A-3-5","passed":true,"problems":[],
//      <the production record: production/report_record.h>,
//      "modules":[{"type":16,"version":3,"name":"ORVAN ZR8 Kestrel Modul 1"}, ...],
//      "coverage":{"run":true,"requiredCount":103,"seenCount":103,
//                  "items":[{"slot":0,"module":18,"groupBox":"Single - Panel 1",
//                            "label":"BATT MASTER","value":"down","required":true,
//                            "seen":true,"firstSeenSeconds":1.234,"outcome":"pass"}, ...]},
//      "outputTest":[{"step":"gear lights green","answer":"y"}, ...],
//      "link":{...}}   (link_report.h)
//
// Format 2 names the counts as counts ("requiredCount", "seenCount"), beside each item's
// booleans "required" and "seen"; format 1 (no "formatVersion", tool versions before it) had the
// counts as coverage "required" and "seen". Readers of a report folder meet both.
// firstSeenSeconds is null for an item not seen; module, groupBox and label are null for a slot
// outside the catalog; outcome is "pass", "fail" or "not required". The HTML page goes to the
// report path with its extension replaced by
// ".html" (appended when there is none); a path that already ends in ".html" gets the JSON
// beside it as ".json".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "monitor/coverage/coverage_tracker.h"
#include "monitor/coverage/link_report.h"
#include "monitor/coverage/run_verdict.h"
#include "monitor/production/report_record.h"

// The JSON report's "formatVersion": raised when a member is renamed or changes its meaning.
constexpr int kSessionReportFormat = 2;

// How a coverage item came out. Set once, when the run's items go into the report; every
// document reads it from there.
enum class ItemOutcome : std::uint8_t { NotRequired, Pass, Fail };

struct ReportItem {
    CoverageItem item;
    ItemOutcome outcome = ItemOutcome::NotRequired;

    bool required() const { return outcome != ItemOutcome::NotRequired; }
    bool failed() const { return outcome == ItemOutcome::Fail; }
};

// The item with its outcome: not required, else passed when it was seen.
ReportItem reportItem(const CoverageItem& item, bool required);
// "not required", "pass" or "fail".
const char* itemOutcomeWord(ItemOutcome outcome);

struct SessionReport {
    // The run's id (run_id.h), "runId" in the JSON right after "formatVersion": the results
    // store's key for the run. Not written when empty.
    std::string runId;
    std::string startedAt;   // local time, ISO 8601 (localIsoTime())
    double seconds = 0.0;    // how long the session ran
    std::string connection;  // the port or adapter, as the monitor names it
    std::string mainboard;   // the "Mainboard:" read-out: text from the panel, untrusted

    struct Module {
        int type = 0;
        int version = -1;
        std::string name;
    };
    std::vector<Module> modules;

    bool coverageRun = false;          // the session ran the coverage check
    std::vector<ReportItem> coverage;  // every item, in slot order

    struct OutputAnswer {
        std::string step;   // what the technician was asked to look at
        char answer = '?';  // 'y' seen, 'n' not seen, '?' not answered

        bool passed() const { return answer == 'y'; }
    };
    std::vector<OutputAnswer> outputTest;

    std::vector<RunProblem> problems;  // why the run failed beyond its items (run_verdict.h)

    ProductionRecord record;  // unit, operator, station, attempt, tool version, end time
    ProfileRecord profile;    // the expected modules and how each one did
    LinkReport link;          // see link_report.h

    // How many coverage items are required, and how many of those were seen.
    int requiredItems() const;
    int seenRequiredItems() const;
};

// The run's verdict over the report's items (the profile's, the values, the output-check steps)
// and its problems.
RunVerdict runVerdict(const SessionReport& report);

// Copies the tracker's items into the report with their outcomes, and marks the coverage check
// as run.
void addCoverage(SessionReport& report, const CoverageTracker& tracker);

// The modules that announced themselves, in ascending order of type.
std::vector<SessionReport::Module> announcedModules(const ModuleRegistry& registry);

// Local time as ISO 8601 with its offset from UTC: "2024-05-02T14:03:12+02:00".
std::string localIsoTime(std::time_t when);

struct SessionReportPaths {
    std::string json;
    std::string html;
};

// Where the two files of a report go for the path it is given (--report).
SessionReportPaths sessionReportPaths(const std::string& path);

// The two documents.
std::string sessionReportJson(const SessionReport& report);
std::string sessionReportHtml(const SessionReport& report);
