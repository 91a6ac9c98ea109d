// The spool: records a station could not store wait there as "spool-<runId>.json" (the run's
// JSON report) until the next run with --results, or zr8-results sync, forwards them. A spool
// file is removed only after its run is in the store (stored now or before), so a record is
// never lost and, keyed by its run id, never stored twice.
#pragma once

#include <string>
#include <vector>

#include "results/results_store.h"

// $XDG_STATE_HOME/zr8/spool, or ~/.local/state/zr8/spool without it; "" when neither is set.
std::string defaultSpoolFolder();

// Writes the report into folder (made when missing) as spool-<runId>.json, created new and
// never through a link. A spool file of the same run already there is kept as it is. false
// with a one-line error.
bool spoolReport(const std::string& folder, const std::string& runId, const std::string& report,
                 std::string& path, std::string& error);

struct SpoolForward {
    int stored = 0;
    int alreadyStored = 0;
    std::vector<std::string> damaged;  // "PATH: reason", left in the spool
    std::string storeError;            // the store failed: forwarding stopped there
};

// Forwards every spool file of folder into the store, oldest name first. A folder that does
// not exist holds nothing. false when the folder cannot be read (error) or the store failed
// (forward.storeError).
bool forwardSpool(ResultsStore& store, const std::string& folder, SpoolForward& forward,
                  std::string& error);
