// The coverage check's verdict as the --json line the terminal ends with:
//   {"event":"coverage","result":"FAIL","problems":[..],"seen":93,"required":95,"seconds":31.250,
//    "missing":["module 98 ..: announced version 5","LND-Gear - Panel / WARN HORN: lit", ..]}
#pragma once

#include <string>

#include "monitor/coverage/session_report.h"

// The line (without its newline) for the run's record and its verdict (runVerdict(report)).
std::string verdictJsonLine(const SessionReport& report, const RunVerdict& verdict);
