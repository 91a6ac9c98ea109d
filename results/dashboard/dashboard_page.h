// The results dashboard: one self-contained HTML page (inline style and SVG, no script, nothing
// fetched; its Content-Security-Policy lets a browser prove it) that a quality engineer reads at
// a glance.
#pragma once

#include <string>

#include "results/dashboard/dashboard_data.h"

std::string dashboardPage(const DashboardData& data);

// The store's URL as the page names it: a password in a postgresql:// URL's user part or in a
// password= parameter is left out, since the page is passed around.
std::string storeForDisplay(const std::string& url);
