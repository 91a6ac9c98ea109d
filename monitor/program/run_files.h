// The files a monitor run writes (--report, --report-dir, --junit, --capture), all claimed before
// any port is opened: a run that could not record its result does not start.
#pragma once

#include <ctime>
#include <string>

#include "monitor/production/claimed_file.h"
#include "monitor/production/report_folder.h"
#include "monitor/program/options.h"

struct RunFiles {
    ReplacedFile reportJson;  // --report: the JSON and the page beside it
    ReplacedFile reportHtml;
    ReportFolderClaim folder;  // --report-dir
    bool inFolder = false;
    ReplacedFile junit;    // --junit
    ReplacedFile capture;  // --capture (live runs only)
};

// Claims every file the options ask for; false with a one-line error naming the path and the
// reason. What was claimed before a failure is let go again when files goes.
bool claimRunFiles(const MonitorOptions& options, std::time_t startedAt, RunFiles& files,
                   std::string& error);
