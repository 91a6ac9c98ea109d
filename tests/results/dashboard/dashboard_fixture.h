// The dashboard tests' runs, stored into a real store by the tests that need one.
#pragma once

#include <vector>

#include "results/run_record.h"

// 40 units over five days of December 2026 (16, 8, 4, 8 and 4 of them) at three stations, with
// retests that pass and retests that do not, items failing in differing numbers, and markup in
// one unit's and one station's names.
std::vector<RunRecord> dashboardFixtureRuns();
