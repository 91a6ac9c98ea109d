// The report folder of a production bench: one report per attempt, named by unit and start
// time, "STEM-YYYYMMDD-HHMMSS.json" and ".html" (STEM: unitFileStem()), and the attempt number
// read from the reports of the same unit already there.
#pragma once

#include <ctime>
#include <string>

#include "monitor/production/claimed_file.h"

// Reports larger than this are not read (and count as damaged).
constexpr std::size_t kReportReadLimit = 8u * 1024 * 1024;
// Attempt numbers above this in a report are not believed.
constexpr int kAttemptLimit = 99999;

// The attempt number of a new report of unit in folder: one more than the highest attempt
// among the folder's reports of this unit, and at least one more than the number of report
// files that carry the unit's file name. A file of that name that is damaged (not JSON, no
// unit, no sensible attempt) counts as one attempt, so it never lowers the number; a report of
// another unit whose serial has the same file form is not counted. A folder that does not exist
// yet gives 1. false with a one-line error when the folder cannot be listed.
bool nextAttempt(const std::string& folder, const std::string& unit, int& attempt,
                 std::string& error);

// The two report files of one run, claimed in the report folder before the run starts.
struct ReportFolderClaim {
    ClaimedFile json;
    ClaimedFile html;
    int attempt = 0;
};

// Creates the folder when needed and, holding the folder's lock, numbers the attempt
// (nextAttempt) and claims a free name for a report started at start: "STEM-YYYYMMDD-HHMMSS"
// with ".json" and ".html" both created new (a name whose .json or .html exists in any form,
// a dangling link included, moves on to "...-HHMMSS-2", "-3", ...). Before the lock is let go
// the JSON already holds a small report with the unit, the attempt and "result":"running", so a
// run started meanwhile counts this attempt. false with a one-line error naming the path and the
// system's reason.
bool claimReportFiles(const std::string& folder, const std::string& unit, std::time_t start,
                      ReportFolderClaim& claim, std::string& error);

// What a report file holds until its run has ended.
std::string runningReportJson(const std::string& unit, int attempt);

// Whether name is a report file name for the stem: STEM-YYYYMMDD-HHMMSS[-N].json.
bool isReportFileName(const std::string& name, const std::string& stem);
