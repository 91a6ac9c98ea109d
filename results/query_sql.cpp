// The statements, in the SQL both engines read; the differences are named where they are.
#include "results/query_sql.h"

#include <utility>

#include "results/run_summaries.h"

namespace query_sql {

namespace {

// Text that orders and compares byte by byte: SQLite's default; PostgreSQL's default follows
// the server's locale, where "B-2" may sort before "B 1".
std::string textType(SqlDialect dialect) {
    return dialect == SqlDialect::Postgres ? "TEXT COLLATE \"C\"" : "TEXT";
}

// The Monday of the day's week, "YYYY-MM-DD".
std::string weekKey(SqlDialect dialect) {
    if (dialect == SqlDialect::Postgres) {
        return "to_char(date_trunc('week', CAST(day AS date)), 'YYYY-MM-DD')";
    }
    return "date(day, '-6 days', 'weekday 1')";
}

std::string groupKey(YieldGrouping by, SqlDialect dialect) {
    switch (by) {
        case YieldGrouping::Day:
            return "day";
        case YieldGrouping::Week:
            return weekKey(dialect);
        case YieldGrouping::Station:
            return "station";
        case YieldGrouping::Operator:
            return "operator";
        case YieldGrouping::Profile:
            return "profile";
    }
    return "station";
}

}  // namespace

std::vector<std::string> upgradeTo(int version, SqlDialect dialect) {
    const std::string text = textType(dialect);
    if (version == 1) {
        return {
            "CREATE TABLE schema_info (version INTEGER NOT NULL)",
            "CREATE TABLE runs ("
            "run_id " +
                text +
                " PRIMARY KEY, "
                "unit " +
                text +
                " NOT NULL, "
                "attempt INTEGER NOT NULL, "
                "retest INTEGER NOT NULL, "
                "operator " +
                text +
                " NOT NULL, "
                "station " +
                text +
                " NOT NULL, "
                "profile " +
                text +
                " NOT NULL, "
                "tool_version " +
                text +
                " NOT NULL, "
                "connection " +
                text +
                " NOT NULL, "
                "adapter_serial " +
                text +
                " NOT NULL, "
                "mainboard " +
                text +
                " NOT NULL, "
                "host_name " +
                text +
                " NOT NULL, "
                "started_at " +
                text +
                " NOT NULL, "
                "ended_at " +
                text +
                " NOT NULL, "
                "seconds DOUBLE PRECISION NOT NULL, "
                "verdict " +
                text +
                " NOT NULL CHECK (verdict IN ('pass', 'fail', 'running')), "
                "problems " +
                text +
                " NOT NULL, "
                "bytes BIGINT NOT NULL, "
                "records BIGINT NOT NULL, "
                "dropped BIGINT NOT NULL, "
                "cut_off BIGINT NOT NULL, "
                "format_version INTEGER NOT NULL)",
            "CREATE TABLE items ("
            "run_id " +
                text +
                " NOT NULL REFERENCES runs (run_id), "
                "seq INTEGER NOT NULL, "
                "kind " +
                text +
                " NOT NULL CHECK (kind IN ('module', 'value', 'output')), "
                "grp " +
                text +
                " NOT NULL, "
                "slot INTEGER NOT NULL, "
                "name " +
                text +
                " NOT NULL, "
                "required INTEGER NOT NULL, "
                "seen INTEGER NOT NULL, "
                "outcome " +
                text +
                " NOT NULL, "
                "failed INTEGER NOT NULL, "
                "first_seen_s DOUBLE PRECISION, "
                "PRIMARY KEY (run_id, seq))",
            "CREATE TABLE link_events ("
            "run_id " +
                text +
                " NOT NULL REFERENCES runs (run_id), "
                "seq INTEGER NOT NULL, "
                "at DOUBLE PRECISION NOT NULL, "
                "kind " +
                text +
                " NOT NULL, "
                "detail " +
                text +
                " NOT NULL, "
                "PRIMARY KEY (run_id, seq))",
        };
    }
    if (version == 2) {
        return {
            "CREATE INDEX runs_unit ON runs (unit, started_at)",
            "CREATE INDEX runs_started ON runs (started_at)",
            // Only failed items are ever searched for, a small part of all.
            "CREATE INDEX items_failed ON items (run_id, kind, grp, name, outcome) "
            "WHERE failed = 1",
        };
    }
    if (version == 3) {
        return {
            // A unit's runs in the order they were tested, with all that yield reads of them:
            // its first run is found without a sort and without reading the table.
            "DROP INDEX runs_unit",
            "CREATE INDEX runs_unit_first ON runs (unit, started_at, attempt, run_id, verdict)",
            // The failing runs of a period, counted from the index alone.
            "CREATE INDEX runs_verdict ON runs (verdict, started_at)",
        };
    }
    if (version == 4) {
        // The summaries the queries read, built from the runs already stored.
        std::vector<std::string> statements = run_summaries::createTables(dialect);
        for (std::string& statement : run_summaries::buildFromRuns()) {
            statements.push_back(std::move(statement));
        }
        return statements;
    }
    return {};
}

const char* const kReadVersion = "SELECT version FROM schema_info";
const char* const kInsertVersion = "INSERT INTO schema_info (version) VALUES ($1)";
const char* const kUpdateVersion = "UPDATE schema_info SET version = $1";

const char* const kInsertRun =
    "INSERT INTO runs (run_id, unit, attempt, retest, operator, station, profile, tool_version, "
    "connection, adapter_serial, mainboard, host_name, started_at, ended_at, seconds, verdict, "
    "problems, bytes, records, dropped, cut_off, format_version) VALUES ($1, $2, $3, $4, $5, $6, "
    "$7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22) "
    "ON CONFLICT (run_id) DO NOTHING";
namespace {

// "INSERT INTO head VALUES ($1, ..., $columns), ($columns + 1, ...), ..." for rows rows.
std::string multiRowInsert(const char* head, std::size_t columns, std::size_t rows) {
    std::string sql = head;
    sql += " VALUES ";
    std::size_t number = 1;
    for (std::size_t row = 0; row < rows; ++row) {
        sql += row == 0 ? "(" : ", (";
        for (std::size_t column = 0; column < columns; ++column) {
            sql += (column == 0 ? "$" : ", $") + std::to_string(number++);
        }
        sql += ")";
    }
    return sql;
}

}  // namespace

std::string insertItems(std::size_t rows) {
    return multiRowInsert(
        "INSERT INTO items (run_id, seq, kind, grp, slot, name, required, seen, outcome, "
        "failed, first_seen_s)",
        kItemColumns, rows);
}

std::string insertLinkEvents(std::size_t rows) {
    return multiRowInsert("INSERT INTO link_events (run_id, seq, at, kind, detail)",
                          kLinkEventColumns, rows);
}

const char* const kHistoryRuns =
    "SELECT run_id, attempt, retest, verdict, station, operator, profile, started_at, ended_at, "
    "problems FROM runs WHERE unit = $1 ORDER BY started_at, attempt, run_id";
const char* const kHistoryFailedItems =
    "SELECT i.run_id, i.kind, i.grp, i.name, i.outcome FROM items i "
    "JOIN runs r ON r.run_id = i.run_id WHERE r.unit = $1 AND i.failed = 1 "
    "ORDER BY i.run_id, i.seq";

// The rollups hold each unit once, on the day of its first run ever with that run's station,
// operator and profile (run_summaries.h), so a key's counts add up: a period is a range of days.
std::string yield(YieldGrouping by, SqlDialect dialect) {
    return "SELECT " + groupKey(by, dialect) +
           " AS k, SUM(units), SUM(first_pass), SUM(final_pass), SUM(retests) FROM yield_rollup "
           "WHERE day >= $1 AND day < $2 GROUP BY k HAVING SUM(units) > 0 ORDER BY k";
}

// A run's day against the period's bounds selects the same runs its start did: the bounds are
// whole days.
const char* const kFailureTop =
    "SELECT kind, grp, name, outcome, SUM(n) AS c FROM failure_rollup "
    "WHERE day >= $1 AND day < $2 GROUP BY kind, grp, name, outcome "
    "ORDER BY c DESC, kind, grp, name, outcome LIMIT $3";

const char* const kFailureTotals =
    "SELECT COALESCE(SUM(failing_runs), 0), COALESCE(SUM(failed_items), 0) FROM failure_days "
    "WHERE day >= $1 AND day < $2";

}  // namespace query_sql
