// The coverage check's verdict as the terminal ends with it, read from the run's record:
//
//     PASS: all 95 items seen in 12.3 s
//     FAIL: 3 of 95 items not seen after 30.0 s:
//       Single - Panel 1 / BATT MASTER: up
//       ...
//
// with a profile "PASS: all 112 items met in 41.2 s (9 modules of profile "Demo", 103 values)"
// or "FAIL: 2 of 112 items not met after 30.0 s:", the failing modules listed before the values.
// Without a profile and without an item owed: "FAIL: no module with switches, trims or levers
// announced itself after 30.0 s". A run's problems lead (verdictLines()).
#pragma once

#include <string>
#include <vector>

#include "monitor/coverage/run_verdict.h"
#include "monitor/coverage/session_report.h"

// The lines for the run's record and its verdict (runVerdict(report)), without newlines.
std::vector<std::string> verdictTextLines(const SessionReport& report, const RunVerdict& verdict);

// The failing items, one name each, as every verdict lists them: the profile's modules first
// ("module 98 ORVAN ZR8 PowerQuadrant Modul, version 6 or later: announced version 5"), then the
// values not seen ("Single - Panel 1 / BATT MASTER: up").
std::vector<std::string> failedItemNames(const SessionReport& report);

// The problems ahead of the item lines: without problems the item lines as they are; with them
// "FAIL: " and the first problem, the others indented, then the item lines (a PASS of the items
// as "  items: all 22 items seen in 0.0 s"); when nothing was received the first line alone,
// since every item is missing for that one reason.
std::vector<std::string> verdictLines(const std::vector<RunProblem>& problems,
                                      const std::vector<std::string>& itemLines);
