// The results store's statements, written once for both engines. Parameters are $1, $2, ...;
// the few places where SQLite and PostgreSQL differ take the dialect.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results/results_store.h"
#include "results/sql_engine.h"

namespace query_sql {

// The statements that bring a store from version - 1 to version (1: the tables, 2 and 3: the
// indexes the queries used, 4: the summaries they read now, built from the stored runs). Text
// columns compare byte by byte in both engines (PostgreSQL's "C" collation, SQLite's own), so
// orders and ranges agree.
std::vector<std::string> upgradeTo(int version, SqlDialect dialect);

extern const char* const kReadVersion;    // SELECT version FROM schema_info
extern const char* const kInsertVersion;  // $1 version
extern const char* const kUpdateVersion;  // $1 version

// $1 run_id ... in the order of runColumns(); ON CONFLICT DO NOTHING, so a run stored already
// changes no row.
extern const char* const kInsertRun;
// rows rows of items or link events in one statement: row r's values are $(r * columns + 1)
// to $((r + 1) * columns), in the columns' order below.
constexpr std::size_t kItemColumns = 11;      // run_id seq kind grp slot name required seen outcome
                                              // failed first_seen_s
constexpr std::size_t kLinkEventColumns = 5;  // run_id seq at kind detail
std::string insertItems(std::size_t rows);
std::string insertLinkEvents(std::size_t rows);

// $1 unit: the unit's runs in the order they were tested, then its failed items.
extern const char* const kHistoryRuns;
extern const char* const kHistoryFailedItems;

// $1 since (inclusive, "YYYY-MM-DD" or ""), $2 until (exclusive: the day after, or "9999").
std::string yield(YieldGrouping by, SqlDialect dialect);
// $1 since, $2 until, $3 top N: kind, grp, name, outcome, runs failing it.
extern const char* const kFailureTop;
// $1 since, $2 until: failing runs, failed items.
extern const char* const kFailureTotals;

}  // namespace query_sql
