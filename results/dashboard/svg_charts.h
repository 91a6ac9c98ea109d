// The dashboard's charts as inline SVG elements, drawn from the page's data. Every bar and point
// carries its numbers as data attributes, so that a reader of the DOM gets them exactly.
#pragma once

#include <string>
#include <vector>

#include "results/dashboard/dashboard_data.h"

// First-pass and final yield per day, as two lines on a 0..100 % axis.
std::string yieldChart(const std::vector<DashboardDay>& days);
// The failures as bars by count, most first, with the cumulative share as a line on its own
// 0..100 % axis.
std::string paretoChart(const std::vector<DashboardFailure>& failures);
// Retests per station as bars.
std::string retestsChart(const std::vector<DashboardStationRetests>& stations);
