// The end of a monitor run.
#include "monitor/program/run_report.h"

#include <cstdio>

#include "monitor/coverage/profile_verdict.h"
#include "monitor/coverage/session_report.h"
#include "monitor/production/run_id.h"
#include "monitor/program/check_verdict.h"
#include "monitor/program/production_run.h"
#include "protocol/module_registry.h"
#include "text/json_writer.h"

bool MonitorRun::begin(std::string& error) {
    startedAt = std::time(nullptr);
    return newRunId(runId, error);
}

int MonitorRun::finish(const MonitorSession& session, const MonitorOptions& options,
                       double watchedSeconds) {
    seconds = watchedSeconds;
    passed = true;
    for (const OutputCheckStep& step : outputCheck) {
        passed = passed && step.answer == 'y';
    }
    if (options.coverage) {
        const CoverageTracker& coverage = session.coverage();
        problems = runProblems(session.linkReport(watchedSeconds), MonitorSession::identified(),
                               connection, watchedSeconds);
        const bool complete = checkComplete(session) && problems.empty();
        passed = passed && complete;
        if (options.json) {
            // With a profile its module items count as well, as in the text verdict.
            const CheckCount count = checkCount(coverage, sessionProfileItems(session));
            JsonWriter json;
            json.beginObject()
                .key("event")
                .text("coverage")
                .key("result")
                .text(complete ? "PASS" : "FAIL");
            json.key("problems").beginArray();
            for (const RunProblem& problem : problems) {
                json.text(problem.text);
            }
            json.endArray().key("seen").integer(count.met).key("required").integer(count.required);
            json.key("seconds").fixed(watchedSeconds, 3).key("missing").beginArray();
            for (const std::string& item : checkMissing(session)) {
                json.text(item);
            }
            json.endArray().endObject();
            std::printf("%s\n", json.str().c_str());
        } else {
            for (const std::string& line :
                 verdictLines(problems, checkResultLines(session, watchedSeconds))) {
                std::printf("%s\n", line.c_str());
            }
        }
        std::fflush(stdout);
    }
    return passed ? 0 : 1;
}

bool MonitorRun::write(const MonitorSession& session, const MonitorOptions& options,
                       RunFiles& files, std::string* reportJson, std::string& error) const {
    SessionReport report;
    report.runId = runId;
    report.startedAt = localIsoTime(startedAt);
    report.seconds = seconds;
    report.connection = connection;
    report.mainboard = session.mainboardText();
    report.modules = announcedModules(moduleRegistry());
    if (options.coverage) {
        addCoverage(report, session.coverage());
    }
    for (const OutputCheckStep& step : outputCheck) {
        report.outputTest.push_back({step.description, step.answer});
    }
    report.passed = passed;
    report.problems = problems;
    addProductionRecord(report, session, options);
    report.link = session.linkReport(seconds);
    if (files.inFolder) {
        report.record.attempt = files.folder.attempt;
    }
    if (reportJson != nullptr) {
        *reportJson = sessionReportJson(report);
    }
    return writeProductionFiles(report, files, error);
}
