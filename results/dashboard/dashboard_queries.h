// The dashboard's data from a results store: the period's yield by day and by station, the
// failure Pareto, and the last failing runs.
#pragma once

#include <string>
#include <vector>

#include "results/dashboard/dashboard_data.h"
#include "results/results_store.h"

struct DashboardQuery {
    std::string since;  // "YYYY-MM-DD" or "": as the store's yield query takes them
    std::string until;
    int topFailures = 10;  // bars in the Pareto
    int lastFailing = 20;  // rows in the table of failing runs
};

// false with a one-line error from the store; data is then left empty.
bool loadDashboard(ResultsStore& store, const DashboardQuery& query, DashboardData& data,
                   std::string& error);

// The period's failing runs, newest first, at most limit, each with its failed items in the
// report's order.
bool lastFailingRuns(ResultsStore& store, const DashboardQuery& query,
                     std::vector<DashboardFailingUnit>& runs, std::string& error);
