// The summaries that `yield` and `failures` (and the dashboard) read in place of every run of a
// period: one row per unit (its first run, whether it ever passed, how many runs it had), and
// small per-day rollups of those units and of the failed items. They are kept exact as each
// run is stored, in the same transaction, whatever order the runs arrive in.
#pragma once

#include <string>
#include <vector>

#include "results/run_record.h"
#include "results/sql_engine.h"

namespace run_summaries {

// The tables, then the statements that fill them from the runs and items already stored (the
// upgrade of an older store, inside its transaction). Fill expects empty tables.
std::vector<std::string> createTables(SqlDialect dialect);
std::vector<std::string> buildFromRuns();
// The summary tables, for a caller that empties them before building them again.
extern const char* const kTables[4];

// Adds one run that was just inserted (not one already stored) to the summaries, inside the
// caller's open write transaction. false with a one-line error.
bool addRun(SqlEngine& engine, const RunRecord& record, std::string& error);

}  // namespace run_summaries
