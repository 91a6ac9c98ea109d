// zr8-results dashboard --out FILE.html [--since DATE] [--until DATE]: the dashboard page of a
// store's runs, written to one file.
#pragma once

#include <cstdio>
#include <string>

#include "results/dashboard/dashboard_queries.h"
#include "results/results_store.h"

// Reads the period's figures from the store and writes the page to path; shownUrl names the
// store on the page (as the user gave it, without a password). A file of that name is replaced
// whole once the new page is; a link, folder or device at the name is refused, never written
// through (as the monitor's report files). 0 written (a line on out); 2 the store could not be
// read or the file not written (a line on err).
int writeDashboard(ResultsStore& store, const std::string& shownUrl, const DashboardQuery& query,
                   const std::string& path, std::FILE* out, std::FILE* err);
