// The statements, in the SQL both engines read; the differences are named where they are.
#include "results/query_sql.h"

namespace query_sql {

namespace {

// Text that orders and compares byte by byte: SQLite's default; PostgreSQL's default follows
// the server's locale, where "B-2" may sort before "B 1".
std::string textType(SqlDialect dialect) {
    return dialect == SqlDialect::Postgres ? "TEXT COLLATE \"C\"" : "TEXT";
}

// The Monday of the run's week (UTC), "YYYY-MM-DD".
std::string weekKey(SqlDialect dialect) {
    if (dialect == SqlDialect::Postgres) {
        return "to_char(date_trunc('week', CAST(substr(started_at, 1, 10) AS date)), "
               "'YYYY-MM-DD')";
    }
    return "date(substr(started_at, 1, 10), '-6 days', 'weekday 1')";
}

std::string groupKey(YieldGrouping by, SqlDialect dialect) {
    switch (by) {
        case YieldGrouping::Day:
            return "substr(started_at, 1, 10)";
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
const char* const kInsertItem =
    "INSERT INTO items (run_id, seq, kind, grp, slot, name, required, seen, outcome, failed, "
    "first_seen_s) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";
const char* const kInsertLinkEvent =
    "INSERT INTO link_events (run_id, seq, at, kind, detail) VALUES ($1, $2, $3, $4, $5)";

const char* const kHistoryRuns =
    "SELECT run_id, attempt, retest, verdict, station, operator, profile, started_at, ended_at, "
    "problems FROM runs WHERE unit = $1 ORDER BY started_at, attempt, run_id";
const char* const kHistoryFailedItems =
    "SELECT i.run_id, i.kind, i.grp, i.name, i.outcome FROM items i "
    "JOIN runs r ON r.run_id = i.run_id WHERE r.unit = $1 AND i.failed = 1 "
    "ORDER BY i.run_id, i.seq";

// A unit counts under the key of its first run in the period; it passed first time when that
// run passed as a first attempt (not numbered counts as one), finally when any run passed.
// Runs that never ended and runs without a unit are not counted.
std::string yield(YieldGrouping by, SqlDialect dialect) {
    return "WITH r AS (SELECT unit, attempt, verdict, " + groupKey(by, dialect) +
           " AS k, ROW_NUMBER() OVER (PARTITION BY unit ORDER BY started_at, attempt, run_id) "
           "AS n FROM runs WHERE unit <> '' AND verdict IN ('pass', 'fail') "
           "AND started_at >= $1 AND started_at < $2), "
           "u AS (SELECT unit, MAX(CASE WHEN n = 1 THEN k END) AS k, "
           "MAX(CASE WHEN n = 1 AND verdict = 'pass' AND attempt <= 1 THEN 1 ELSE 0 END) AS fp, "
           "MAX(CASE WHEN verdict = 'pass' THEN 1 ELSE 0 END) AS ok, "
           "SUM(CASE WHEN n > 1 OR attempt > 1 THEN 1 ELSE 0 END) AS re FROM r GROUP BY unit) "
           "SELECT k, COUNT(*), SUM(fp), SUM(ok), SUM(re) FROM u GROUP BY k ORDER BY k";
}

const char* const kFailureTop =
    "SELECT i.kind, i.grp, i.name, i.outcome, COUNT(*) AS n FROM items i "
    "JOIN runs r ON r.run_id = i.run_id WHERE i.failed = 1 AND r.started_at >= $1 "
    "AND r.started_at < $2 GROUP BY i.kind, i.grp, i.name, i.outcome "
    "ORDER BY n DESC, i.kind, i.grp, i.name, i.outcome LIMIT $3";
const char* const kFailureTotals =
    "SELECT (SELECT COUNT(*) FROM runs WHERE verdict = 'fail' AND started_at >= $1 "
    "AND started_at < $2), (SELECT COUNT(*) FROM items i JOIN runs r ON r.run_id = i.run_id "
    "WHERE i.failed = 1 AND r.started_at >= $1 AND r.started_at < $2)";

}  // namespace query_sql
