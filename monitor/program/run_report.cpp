// The end of a monitor run.
#include "monitor/program/run_report.h"

#include <cstdio>

#include "monitor/coverage/session_report.h"
#include "monitor/coverage/verdict_json.h"
#include "monitor/coverage/verdict_text.h"
#include "monitor/production/production_run.h"
#include "monitor/production/run_id.h"
#include "protocol/module_registry.h"

// The start time is kept as time_t here and is formatted as local ISO time only when the report is
// built.
bool MonitorRun::begin(std::string& error) {
    startedAt = std::time(nullptr);
    return newRunId(runId, error);
}

// The report is rebuilt from scratch on each call, so output-test steps and problems from an
// earlier call do not pile up.
int MonitorRun::finish(const MonitorSession& session, const MonitorOptions& options,
                       double watchedSeconds) {
    report = SessionReport{};
    report.runId = runId;
    report.startedAt = localIsoTime(startedAt);
    report.seconds = watchedSeconds;
    report.connection = connection;
    report.mainboard = session.mainboardText();
    report.modules = announcedModules(moduleRegistry());
    for (const OutputCheckStep& step : outputCheck) {
        report.outputTest.push_back({step.description, step.answer});
    }
    // The coverage results and runProblems enter the report only with --coverage.
    if (options.coverage) {
        addCoverage(report, session.coverage());
        report.problems = runProblems(session.linkReport(watchedSeconds),
                                      MonitorSession::identified(), connection, watchedSeconds);
    }
    addProductionRecord(report, options.production, session.profile(), moduleRegistry());
    report.link = session.linkReport(watchedSeconds);
    // Must follow every field above, since the verdict is worked out from the finished report.
    verdict = runVerdict(report);
    // Only coverage runs print the verdict, but the exit status always comes from it.
    if (options.coverage) {
        if (options.json) {
            std::printf("%s\n", verdictJsonLine(report, verdict).c_str());
        } else {
            for (const std::string& line : verdictTextLines(report, verdict)) {
                std::printf("%s\n", line.c_str());
            }
        }
        std::fflush(stdout);
    }
    return verdict.passed() ? 0 : 1;
}

bool MonitorRun::write(RunFiles& files, std::string* reportJson, std::string& error) const {
    // A copy, so the attempt number taken from the folder claim goes into what is written and
    // leaves report untouched.
    SessionReport written = report;
    if (files.inFolder) {
        written.record.attempt = files.folder.attempt;
    }
    // Built from the same copy that writeProductionFiles gets, so the results store sees the
    // attempt number the files hold.
    if (reportJson != nullptr) {
        *reportJson = sessionReportJson(written);
    }
    return writeProductionFiles(written, files, error);
}
