// The results dashboard: one self-contained HTML page (inline style and SVG, no script, nothing
// fetched; its Content-Security-Policy lets a browser prove it) that a quality engineer reads at
// a glance.
#pragma once

#include <string>

#include "results/dashboard/dashboard_data.h"

std::string dashboardPage(const DashboardData& data);
