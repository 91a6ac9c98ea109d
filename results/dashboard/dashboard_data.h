// What the dashboard page shows, as plain values: the store's queries fill it, the page renderer
// reads nothing else, so the page can be drawn and checked without a store.
#pragma once

#include <string>
#include <vector>

struct DashboardDay {
    std::string day;  // YYYY-MM-DD
    int unitsTested = 0;
    int passedFirstAttempt = 0;
    int passedFinally = 0;
};

// One bar of the failure Pareto: an item or module and the failing runs it was part of.
struct DashboardFailure {
    std::string item;
    int count = 0;
    double share = 0;            // of the period's failing runs, 0..1
    double cumulativeShare = 0;  // this bar and every bar before it, 0..1
};

struct DashboardStationRetests {
    std::string station;
    int retests = 0;
};

struct DashboardFailingUnit {
    std::string unit;
    std::string time;  // the run's start, as the store gives it
    std::string station;
    std::vector<std::string> failingItems;
};

struct DashboardData {
    std::string store;   // as the user named it; a password in it is never shown
    std::string since;   // empty: from the first run
    std::string until;   // empty: to the last run
    std::string madeAt;  // when the page was made, UTC ("2026-12-13 10:40 UTC"); empty: not said
    // The period's totals (not the sums over days: a unit tested on two days counts once).
    int unitsTested = 0;
    int passedFirstAttempt = 0;
    int passedFinally = 0;
    int retests = 0;
    std::vector<DashboardDay> days;          // oldest first
    std::vector<DashboardFailure> failures;  // most first
    std::vector<DashboardStationRetests> retestsByStation;
    std::vector<DashboardFailingUnit> lastFailingUnits;  // newest first
};
