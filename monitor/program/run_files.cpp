// Claiming a run's files.
#include "monitor/program/run_files.h"

#include "monitor/coverage/session_report.h"

// Claims in a fixed order: the --report JSON and HTML pair, the report folder's files, the JUnit
// file, then the capture. It stops at the first claim that fails, with that claim's error.
bool claimRunFiles(const MonitorOptions& options, std::time_t startedAt, RunFiles& files,
                   std::string& error) {
    if (!options.reportPath.empty()) {
        const SessionReportPaths paths = sessionReportPaths(options.reportPath);
        if (!files.reportJson.claim(paths.json, "report file", error) ||
            !files.reportHtml.claim(paths.html, "report file", error)) {
            return false;
        }
    }
    const ProductionOptions& production = options.production;
    if (!production.reportFolder.empty()) {
        if (!claimReportFiles(production.reportFolder, production.unit, startedAt, files.folder,
                              error)) {
            return false;
        }
        // Tells MonitorRun::write to copy the folder's attempt number into the record.
        files.inFolder = true;
    }
    if (!production.junitPath.empty() &&
        !files.junit.claim(production.junitPath, "JUnit file", error)) {
        return false;
    }
    // A replay writes no capture: with replayPath set, capturePath is not claimed and the result
    // is true.
    return options.capturePath.empty() || !options.replayPath.empty() ||
           files.capture.claim(options.capturePath, "capture file", error);
}
