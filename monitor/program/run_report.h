// What a monitor run ends with: the coverage verdict on the terminal, the exit status, and the
// report files when they were asked for.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "monitor/coverage/run_verdict.h"
#include "monitor/coverage/session_report.h"
#include "monitor/outputs/output_check.h"
#include "monitor/program/monitor_session.h"
#include "monitor/program/options.h"
#include "monitor/program/run_files.h"

struct MonitorRun {
    std::time_t startedAt = 0;
    std::string runId;  // run_id.h
    std::string connection;
    std::vector<OutputCheckStep> outputCheck;
    // The run's record, filled when it ends: its items with their outcomes and its problems
    // (with --coverage: why it cannot pass beyond its items); the verdict is worked out from it.
    SessionReport report;
    RunVerdict verdict;

    // Takes the start time and draws the run's id; false with the reason when the system's
    // random source cannot be read.
    bool begin(std::string& error);
    // Prints the coverage verdict (text or JSON) and returns the exit status: 1 when the
    // coverage check is incomplete or has a problem (runProblems()) or an output-test step was
    // answered n, else 0.
    int finish(const MonitorSession& session, const MonitorOptions& options, double watchedSeconds);
    // Writes the record's report and the production run's files (report folder, JUnit) through
    // the files claimed for them before the run.
    // reportJson (when not null) receives the JSON report as the files hold it, for the
    // results store.
    bool write(RunFiles& files, std::string* reportJson, std::string& error) const;
};
