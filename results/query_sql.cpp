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

// A unit counts under the key of its first run in the period; it passed first time when that
// run passed as a first attempt (not numbered counts as one), finally when any run passed.
// Runs after the first, and a first run numbered above one, are retests. Runs that never ended
// and runs without a unit are not counted.
std::string yield(YieldGrouping by, SqlDialect dialect) {
    const std::string counted =
        "verdict IN ('pass', 'fail') AND started_at >= $1 AND started_at < $2";
    if (dialect == SqlDialect::Sqlite) {
        // SQLite sorts every run of the period for a window function, twice more for the
        // groups; walking runs_unit_first unit by unit needs no sort, and each unit's first run
        // is the first entry of its range of that index, fetched by its rowid. The + keeps the
        // walk on runs_unit_first rather than an index on the period.
        return "WITH g AS (SELECT unit, COUNT(*) AS c, "
               "MAX(CASE WHEN verdict = 'pass' THEN 1 ELSE 0 END) AS ok, "
               "(SELECT f.rowid FROM runs f WHERE f.unit = runs.unit AND f.verdict IN ('pass', "
               "'fail') AND f.started_at >= $1 AND f.started_at < $2 "
               "ORDER BY f.started_at, f.attempt, f.run_id LIMIT 1) AS first "
               "FROM runs WHERE unit > '' AND +verdict IN ('pass', 'fail') "
               "AND +started_at >= $1 AND +started_at < $2 GROUP BY unit) "
               "SELECT " +
               groupKey(by, dialect) +
               " AS k, COUNT(*), "
               "SUM(CASE WHEN r.verdict = 'pass' AND r.attempt <= 1 THEN 1 ELSE 0 END), "
               "SUM(g.ok), SUM(g.c - 1 + CASE WHEN r.attempt > 1 THEN 1 ELSE 0 END) "
               "FROM g JOIN runs r ON r.rowid = g.first GROUP BY k ORDER BY k";
    }
    return "WITH r AS (SELECT unit, attempt, verdict, " + groupKey(by, dialect) +
           " AS k, ROW_NUMBER() OVER (PARTITION BY unit ORDER BY started_at, attempt, run_id) "
           "AS n FROM runs WHERE unit <> '' AND " +
           counted +
           "), "
           "u AS (SELECT unit, MAX(CASE WHEN n = 1 THEN k END) AS k, "
           "MAX(CASE WHEN n = 1 AND verdict = 'pass' AND attempt <= 1 THEN 1 ELSE 0 END) AS fp, "
           "MAX(CASE WHEN verdict = 'pass' THEN 1 ELSE 0 END) AS ok, "
           "SUM(CASE WHEN n > 1 OR attempt > 1 THEN 1 ELSE 0 END) AS re FROM r GROUP BY unit) "
           "SELECT k, COUNT(*), SUM(fp), SUM(ok), SUM(re) FROM u GROUP BY k ORDER BY k";
}

namespace {

// SQLite joins in the order written after CROSS JOIN; PostgreSQL chooses its own order (and
// takes no ON after CROSS JOIN). Over the whole history every failed item counts: reading them
// from items_failed and looking up each one's run beats looking up the failed items of every
// run, nine in ten of which have none. Over a period the runs of the period come first.
std::string failedItemsJoin(SqlDialect dialect, bool wholeHistory) {
    if (dialect == SqlDialect::Postgres) {
        return "items i JOIN runs r ON r.run_id = i.run_id";
    }
    return wholeHistory ? "items i CROSS JOIN runs r ON r.run_id = i.run_id"
                        : "runs r JOIN items i ON i.run_id = r.run_id";
}

}  // namespace

std::string failureTop(SqlDialect dialect, bool wholeHistory) {
    return "SELECT i.kind, i.grp, i.name, i.outcome, COUNT(*) AS n FROM " +
           failedItemsJoin(dialect, wholeHistory) +
           " WHERE i.failed = 1 AND r.started_at >= $1 AND r.started_at < $2 "
           "GROUP BY i.kind, i.grp, i.name, i.outcome "
           "ORDER BY n DESC, i.kind, i.grp, i.name, i.outcome LIMIT $3";
}

std::string failureTotals(SqlDialect dialect, bool wholeHistory) {
    return "SELECT (SELECT COUNT(*) FROM runs WHERE verdict = 'fail' AND started_at >= $1 "
           "AND started_at < $2), (SELECT COUNT(*) FROM " +
           failedItemsJoin(dialect, wholeHistory) +
           " WHERE i.failed = 1 AND r.started_at >= $1 AND r.started_at < $2)";
}

}  // namespace query_sql
