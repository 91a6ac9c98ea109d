// The files a monitor run writes (--report, --report-dir, --junit, --capture), all claimed before
// any port is opened: a run that could not record its result does not start.
#pragma once

#include <ctime>
#include <string>

#include "monitor/production/claimed_file.h"
#include "monitor/production/production_run.h"
#include "monitor/program/options.h"

// The production record's files and the capture.
struct RunFiles : ProductionFiles {
    ReplacedFile capture;  // --capture (live runs only)
};

// Claims every file the options ask for; false with a one-line error naming the path and the
// reason. What was claimed before a failure is let go again when files goes.
bool claimRunFiles(const MonitorOptions& options, std::time_t startedAt, RunFiles& files,
                   std::string& error);
