// zr8-monitor: a ZR8 panel mainboard watched from a terminal, on the desktop program's core.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "link/connection_scan.h"
#include "link/device_link.h"
#include "link/platform_services.h"
#include "monitor/production/production_run.h"
#include "monitor/program/connection.h"
#include "monitor/program/monitor_session.h"
#include "monitor/program/options.h"
#include "monitor/program/outputs_run.h"
#include "monitor/program/results_hand_off.h"
#include "monitor/program/run_files.h"
#include "monitor/program/run_report.h"
#include "monitor/program/watch.h"
#include "zr8_version.h"

namespace {

void requestStop(int) {
    stopRequested = 1;
}

int listConnections() {
    const std::vector<std::string> labels = connectionLabels(scanConnections());
    if (labels.empty()) {
        std::fputs("no COM port (COM1..COM8) and no FTDI adapter found\n", stderr);
    }
    for (std::size_t row = 0; row < labels.size(); ++row) {
        std::printf("%zu  %s\n", row + 1, labels[row].c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MonitorOptions options;
    std::string error;
    if (!parseMonitorOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        return failRun(error + " (see --help)");
    }
    if (options.help) {
        std::fputs(monitorUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("zr8-monitor " ZR8_VERSION);
        return 0;
    }
    if (!checkSends(options.sends, error)) {
        return failRun(error);
    }

    PlatformServices platform;
    if (options.list) {
        return listConnections();
    }
    PanelProfile profile;
    if (!prepareProductionRun(options.production, profile, error)) {
        return failRun(error);
    }

    MonitorRun record;
    if (!record.begin(error)) {
        return failRun(error);
    }
    // Every file the run writes is claimed before any port is opened: a run that could not
    // record its result must not test the unit first.
    RunFiles files;
    if (!claimRunFiles(options, record.startedAt, files, error)) {
        return failRun(error);
    }
    // Until the watch takes Ctrl+C over, it ends the program without leaving claimed files.
    removeClaimsOnInterrupt();
    CaptureReader reader;
    CaptureWriter capture;
    if (files.capture.isClaimed()) {
        std::FILE* stream = files.capture.stream(error);
        if (stream == nullptr || !capture.openStream(stream, options.capturePath, error)) {
            return failRun(error);
        }
    }
    if (!options.replayPath.empty()) {
        if (!reader.open(options.replayPath, error)) {
            return failRun(error);
        }
        record.connection = "replay of " + options.replayPath;
    } else {
        const std::vector<ConnectionEntry> rows = scanConnections();
        const std::vector<std::string> labels = connectionLabels(rows);
        const int row = findConnection(labels, options.connection);
        if (row < 0) {
            // A COM port the scan passed over: the path the port map gave it and the system's
            // reason tell the user what to fix.
            const std::string explained = explainPortFailure(options.connection);
            if (!explained.empty()) {
                return failRun("cannot open " + explained);
            }
            return failRun("no port or adapter \"" + options.connection +
                           "\" found (not attached, or in use by another program); --list shows "
                           "what is there");
        }
        if (!openConnection(rows[static_cast<std::size_t>(row)], options.speed, error)) {
            return failRun(error);
        }
        record.connection = labels[static_cast<std::size_t>(row)];
    }

    sendAll(options.sends, options.json);
    if (options.outputCheck) {
        // Ctrl+D ends the questions (everything is switched off); Ctrl+C still ends the program.
        record.outputCheck = runTerminalOutputCheck();
    }
    // From here Ctrl+C ends the watch, and the run ends as usual: verdict, report, port closed.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    MonitorSessionSettings settings;
    settings.raw = options.raw;
    settings.json = options.json;
    settings.coverage = options.coverage;
    settings.profile = options.production.profilePath.empty() ? nullptr : &profile;
    MonitorSession session(settings, stdout);
    WatchLimits limits;
    limits.durationSeconds = options.durationSeconds;
    limits.timeoutSeconds = options.timeoutSeconds;
    limits.coverage = options.coverage;
    limits.json = options.json;
    limits.statusLine = StatusLine::mayRewrite(stdout);

    int status = 0;
    double watchedSeconds = 0.0;
    if (!options.replayPath.empty()) {
        status = replayCapture(session, limits, reader, options.fast, watchedSeconds);
    } else if (options.watches()) {
        status =
            watchConnection(session, limits, capture.isOpen() ? &capture : nullptr, watchedSeconds);
    }
    closeDeviceLink();
    if (files.capture.isClaimed()) {
        // What was recorded is kept even when the watch failed, as a killed run keeps it.
        const bool closed = capture.close(error);
        std::string commitError;
        const bool committed = files.capture.commit(commitError);
        if ((!closed || !committed) && status == 0) {
            status = failRun(closed ? commitError : error);
        }
    }
    if (status != 0) {
        return status;
    }

    const int verdict = record.finish(session, options, watchedSeconds);
    const ProductionOptions& production = options.production;
    std::string reportJson;
    if (!record.write(files, production.resultsUrl.empty() ? nullptr : &reportJson, error)) {
        return failRun(error);
    }
    // The verdict stands whatever the store does: a record it cannot take waits in the spool.
    if (!production.resultsUrl.empty()) {
        handOffResults(production, record.runId, reportJson, stderr);
    }
    return verdict;
}
