/*
 * Builds a fixed set of run records for the dashboard tests. dashboardFixtureRuns walks 40 units
 * and decides each attempt's day, station, verdict and failed items. run turns each attempt into a
 * record with the five items, and takes its id, operator and clock time from a counter shared
 * across all the records.
 */
#include "tests/results/dashboard/dashboard_fixture.h"

#include <cstdio>
#include <string>

namespace {

// Some item names hold markup, quotes and ampersands, so pages and JSON must escape them.
const char* const kItems[] = {"Gear horn", "Flaps lever: down", "FUEL PUMP: up",
                              "</svg><script>alert(1)</script>", "Trim wheel \"nose\" & tail"};

RunRecord run(int number, const std::string& unit, int attempt, int day, const std::string& station,
              const std::string& verdict, const std::vector<int>& failedItems) {
    RunRecord record;
    char id[40];
    // The id is number + 1 as 32 hex digits, so each record's id is unique; number 0 gives 31
    // zeros and a 1.
    std::snprintf(id, sizeof id, "%032x", number + 1);
    record.runId = id;
    record.formatVersion = 2;
    record.unit = unit;
    record.attempt = attempt;
    record.retest = attempt > 1;
    record.operatorName = number % 2 ? "Ana" : "Jörg";
    record.station = station;
    record.profile = "demo";
    record.toolVersion = "test";
    record.connection = "COM3";
    char time[32];
    // The hour is 8 + number % 10 and the minute is number % 60; number 13 gives 11:13.
    std::snprintf(time, sizeof time, "2026-12-%02dT%02d:%02d:00Z", day, 8 + number % 10,
                  number % 60);
    record.startedAt = time;
    record.endedAt = time;
    record.verdict = verdict;
    for (std::size_t i = 0; i < sizeof kItems / sizeof kItems[0]; ++i) {
        RunItem item;
        item.kind = "value";
        item.group = "Single - Panel 1";
        item.slot = static_cast<int>(i);
        item.name = kItems[i];
        item.required = true;
        bool failed = false;
        for (int f : failedItems) {
            failed = failed || f == static_cast<int>(i);
        }
        // A failed item counts as not seen, with outcome "missing".
        item.seen = !failed;
        item.failed = failed;
        item.outcome = failed ? "missing" : "pass";
        record.items.push_back(item);
    }
    return record;
}

}  // namespace

// 40 units over five days (16, 8, 4, 8 and 4 of them) at three stations: every third fails
// its first attempt, every sixth passes on its retest, the others stay failed after two more;
// the items fail in differing numbers; one unit and one station carry markup in their names.
std::vector<RunRecord> dashboardFixtureRuns() {
    std::vector<RunRecord> runs;
    int number = 0;
    for (int u = 0; u < 40; ++u) {
        const int tenth = u % 10;
        // u % 10 picks the day: 0–3 give day 1, 4–5 day 2, 6 day 3, 7–8 day 4 and 9 day 5.
        const int day = tenth < 4 ? 1 : tenth < 6 ? 2 : tenth < 7 ? 3 : tenth < 9 ? 4 : 5;
        // Each three units in a row share a bench; u = 7 gives 7 / 3 % 3 = 2, which is bench-3.
        const std::string station =
            u == 39 ? "<i>bench & co</i>" : "bench-" + std::to_string(1 + u / 3 % 3);
        const std::string unit =
            u == 39 ? "<b>ZR8 \"1039\"</b>" : "ZR8-" + std::to_string(1000 + u);
        if (u % 3 != 0) {
            runs.push_back(run(number++, unit, 1, day, station, "pass", {}));
            continue;
        }
        // Item 0 always fails, and item k also fails when u divides by k + 1. For u = 12 this
        // gives items 0, 1, 2 and 3.
        std::vector<int> failed{0};
        for (int item : {1, 2, 3, 4}) {
            if (u % (item + 1) == 0) {
                failed.push_back(item);
            }
        }
        runs.push_back(run(number++, unit, 1, day, station, "fail", failed));
        if (u % 6 == 0) {
            runs.push_back(run(number++, unit, 2, day, station, "pass", {}));
        } else {
            runs.push_back(run(number++, unit, 2, day, station, "fail", {failed.back()}));
            // The third attempt falls a day later, so units on day 5 (u = 9, 19, 29, 39) fail
            // again on the 6th.
            runs.push_back(run(number++, unit, 3, day + 1, station, "fail", {failed.back()}));
        }
    }
    return runs;
}
