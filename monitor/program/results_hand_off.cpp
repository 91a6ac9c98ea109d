/*
 * Hands a finished run's JSON report to the results store named by resultsUrl. storeRun opens the
 * store, forwards the records already waiting in the spool folder, then stores this run's record,
 * which it reads back from the same JSON the report files hold. When any step fails,
 * handOffResults prints the reason and writes the report into the spool instead, so a later run
 * can forward it. All messages go to the given stream, one line each, and handOffResults returns
 * nothing, so nothing here can change the run's outcome.
 */
#include "monitor/program/results_hand_off.h"

#include <memory>

#include "results/report_record.h"
#include "results/results_store.h"
#include "results/spool.h"

// Precedence, for example: with --report-dir R and --results-spool S the spool is R; with S alone
// it is S; with neither it is defaultSpoolFolder().
std::string resultsSpoolFolder(const ProductionOptions& options) {
    if (!options.reportFolder.empty()) {
        return options.reportFolder;
    }
    return options.resultsSpool.empty() ? defaultSpoolFolder() : options.resultsSpool;
}

namespace {

// Stores the spool's records and then this run's; false with the reason this run's record
// was not stored.
bool storeRun(const ProductionOptions& options, const std::string& reportJson,
              const std::string& spool, std::FILE* messages, std::string& reason) {
    // On null, openResultsStore has already put the reason into reason.
    std::unique_ptr<ResultsStore> store = openResultsStore(options.resultsUrl, reason);
    if (store == nullptr) {
        return false;
    }
    SpoolForward forward;
    std::string spoolError;
    // Only a store failure (storeError set) stops this run's record. A spool that cannot be read
    // fully, or that holds damaged files, is reported below, and the run is still stored.
    if (!forwardSpool(*store, spool, forward, spoolError) && !forward.storeError.empty()) {
        reason = forward.storeError;
        return false;
    }
    for (const std::string& line : forward.damaged) {
        std::fprintf(messages, "results spool: damaged, left in place: %s\n", line.c_str());
    }
    if (!spoolError.empty()) {
        std::fprintf(messages, "results spool: %s\n", spoolError.c_str());
    }
    // Counts records the store already had as well as new ones, so records that were stored before
    // but still lay in the spool are listed too.
    if (forward.stored + forward.alreadyStored > 0) {
        std::fprintf(messages, "results: %d record(s) from the spool %s forwarded\n",
                     forward.stored + forward.alreadyStored, spool.c_str());
    }
    RunRecord record;
    // Anything other than a run record is a failure, and the report goes to the spool.
    if (readReportRecord(reportJson, record, reason) != ReportReading::Run) {
        reason = "the run's own report cannot be read back: " + reason;
        return false;
    }
    const StoreResult result = store->store(record);
    // Already stored counts as success, so the report is not written into the spool a second time.
    if (result.outcome == StoreOutcome::Failed) {
        reason = result.error;
        return false;
    }
    std::fprintf(messages, "results %s: %s\n",
                 result.outcome == StoreOutcome::Stored ? "stored" : "already stored",
                 urlForMessages(options.resultsUrl).c_str());
    return true;
}

}  // namespace

void handOffResults(const ProductionOptions& options, const std::string& runId,
                    const std::string& reportJson, std::FILE* messages) {
    const std::string spool = resultsSpoolFolder(options);
    std::string reason;
    if (storeRun(options, reportJson, spool, messages, reason)) {
        return;
    }
    std::fprintf(messages, "results not stored: %s\n", reason.c_str());
    std::string path;
    std::string error;
    // The fallback: the report is kept under the run id for the next run or a sync.
    if (spoolReport(spool, runId, reportJson, path, error)) {
        std::fprintf(messages,
                     "results: the record waits in %s; the next run with --results or "
                     "zr8-results sync stores it\n",
                     path.c_str());
    } else {
        std::fprintf(messages, "results: the record cannot be kept in the spool either: %s\n",
                     error.c_str());
    }
    // Flushed so the lines appear even if the program exits right after.
    std::fflush(messages);
}
