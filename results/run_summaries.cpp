// A unit counts on the day of its first run ever, with that run's station, operator and profile;
// a run stored later but started earlier becomes the first. Each stored run therefore moves at
// most one unit from one rollup key to another: its old counts come off, its new counts go on.
#include "results/run_summaries.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

namespace run_summaries {

namespace {

// Writers of the summaries take turns in PostgreSQL: a batch of imported runs touches rollup
// rows in the order of its runs, not one order for all, and two such batches (or a batch and a
// station) would otherwise wait for each other's rows. SQLite has one writer anyway.
constexpr const char* kSummaryLock = "SELECT pg_advisory_xact_lock(1515337811)";

constexpr const char* kInsertUnit =
    "INSERT INTO unit_summary (unit, first_started_at, first_attempt, first_run_id, station, "
    "operator, profile, first_pass, final_pass, runs) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
    "$10) ON CONFLICT (unit) DO NOTHING";
constexpr const char* kReadUnit =
    "SELECT first_started_at, first_attempt, first_run_id, station, operator, profile, "
    "first_pass, final_pass, runs FROM unit_summary WHERE unit = $1";
constexpr const char* kUpdateUnit =
    "UPDATE unit_summary SET first_started_at = $2, first_attempt = $3, first_run_id = $4, "
    "station = $5, operator = $6, profile = $7, first_pass = $8, final_pass = $9, runs = $10 "
    "WHERE unit = $1";
constexpr const char* kAddYield =
    "INSERT INTO yield_rollup (day, station, operator, profile, units, first_pass, final_pass, "
    "retests) VALUES (substr($1, 1, 10), $2, $3, $4, $5, $6, $7, $8) "
    "ON CONFLICT (day, station, operator, profile) DO UPDATE SET "
    "units = yield_rollup.units + excluded.units, "
    "first_pass = yield_rollup.first_pass + excluded.first_pass, "
    "final_pass = yield_rollup.final_pass + excluded.final_pass, "
    "retests = yield_rollup.retests + excluded.retests";
constexpr const char* kAddFailure =
    "INSERT INTO failure_rollup (day, kind, grp, name, outcome, n) "
    "VALUES (substr($1, 1, 10), $2, $3, $4, $5, $6) "
    "ON CONFLICT (day, kind, grp, name, outcome) DO UPDATE SET n = failure_rollup.n + excluded.n";
constexpr const char* kAddFailureDay =
    "INSERT INTO failure_days (day, failing_runs, failed_items) VALUES (substr($1, 1, 10), $2, "
    "$3) ON CONFLICT (day) DO UPDATE SET "
    "failing_runs = failure_days.failing_runs + excluded.failing_runs, "
    "failed_items = failure_days.failed_items + excluded.failed_items";

std::string textType(SqlDialect dialect) {
    return dialect == SqlDialect::Postgres ? "TEXT COLLATE \"C\"" : "TEXT";
}

// SQLite keeps such a table in its key's order, so a range of keys is read without a lookup of
// each row; PostgreSQL has no such table.
// A pointer into the program's constants, not a short std::string: one built from the literal
// leaves the words in the code as immediate bytes, where Debian's spelling check reads them
// together with the next instruction ("WITHOUTH").
const char* clustered(SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? " WITHOUT ROWID" : "";
}

// What a unit adds to the rollup row of its first run.
struct Unit {
    std::string startedAt;
    std::int64_t attempt = 0;
    std::string runId;
    std::string station;
    std::string operatorName;
    std::string profile;
    std::int64_t firstPass = 0;
    std::int64_t finalPass = 0;
    std::int64_t runs = 0;
};

using YieldKey = std::tuple<std::string, std::string, std::string, std::string>;
struct YieldCounts {
    std::int64_t units = 0, firstPass = 0, finalPass = 0, retests = 0;
};

YieldKey keyOf(const Unit& unit) {
    return {unit.startedAt.substr(0, 10), unit.station, unit.operatorName, unit.profile};
}

// Runs after a unit's first, and a first run numbered above one, are retests.
void addUnit(std::map<YieldKey, std::pair<std::string, YieldCounts>>& deltas, const Unit& unit,
             int sign) {
    auto& entry = deltas[keyOf(unit)];
    entry.first = unit.startedAt;
    entry.second.units += sign;
    entry.second.firstPass += sign * unit.firstPass;
    entry.second.finalPass += sign * unit.finalPass;
    entry.second.retests += sign * (unit.runs - 1 + (unit.attempt > 1 ? 1 : 0));
}

std::vector<SqlValue> unitParams(const std::string& name, const Unit& unit) {
    return {SqlValue::of(name),           SqlValue::of(unit.startedAt),
            SqlValue::of(unit.attempt),   SqlValue::of(unit.runId),
            SqlValue::of(unit.station),   SqlValue::of(unit.operatorName),
            SqlValue::of(unit.profile),   SqlValue::of(unit.firstPass),
            SqlValue::of(unit.finalPass), SqlValue::of(unit.runs)};
}

std::int64_t integerOf(const SqlField& field) {
    return field.null ? 0 : std::strtoll(field.text.c_str(), nullptr, 10);
}

bool addToYield(SqlEngine& engine, const RunRecord& record, std::string& error) {
    const bool passed = record.verdict == "pass";
    Unit run;
    run.startedAt = record.startedAt;
    run.attempt = record.attempt;
    run.runId = record.runId;
    run.station = record.station;
    run.operatorName = record.operatorName;
    run.profile = record.profile;
    run.firstPass = passed && record.attempt <= 1 ? 1 : 0;
    run.finalPass = passed ? 1 : 0;
    run.runs = 1;

    std::map<YieldKey, std::pair<std::string, YieldCounts>> deltas;
    std::int64_t inserted = 0;
    if (!engine.execute(kInsertUnit, unitParams(record.unit, run), nullptr, &inserted, error)) {
        return false;
    }
    if (inserted == 1) {
        addUnit(deltas, run, +1);
    } else {
        std::vector<SqlRow> rows;
        const std::string read = engine.dialect() == SqlDialect::Postgres
                                     ? std::string(kReadUnit) + " FOR UPDATE"
                                     : std::string(kReadUnit);
        if (!engine.execute(read, {SqlValue::of(record.unit)}, &rows, nullptr, error)) {
            return false;
        }
        if (rows.size() != 1 || rows[0].size() != 9) {
            error = "the summary of unit " + record.unit + " is missing";
            return false;
        }
        const SqlRow& row = rows[0];
        Unit old;
        old.startedAt = row[0].text;
        old.attempt = integerOf(row[1]);
        old.runId = row[2].text;
        old.station = row[3].text;
        old.operatorName = row[4].text;
        old.profile = row[5].text;
        old.firstPass = integerOf(row[6]);
        old.finalPass = integerOf(row[7]);
        old.runs = integerOf(row[8]);

        // The order the queries always used for "first": start, then attempt, then run id.
        const bool earlier = std::tie(run.startedAt, run.attempt, run.runId) <
                             std::tie(old.startedAt, old.attempt, old.runId);
        Unit now = earlier ? run : old;
        now.finalPass = old.finalPass | run.finalPass;
        now.runs = old.runs + 1;
        if (!engine.execute(kUpdateUnit, unitParams(record.unit, now), nullptr, nullptr, error)) {
            return false;
        }
        addUnit(deltas, old, -1);
        addUnit(deltas, now, +1);
    }
    // In key order, as every writer does.
    for (const auto& [key, entry] : deltas) {
        const YieldCounts& c = entry.second;
        if (c.units == 0 && c.firstPass == 0 && c.finalPass == 0 && c.retests == 0) {
            continue;
        }
        if (!engine.execute(kAddYield,
                            {SqlValue::of(entry.first), SqlValue::of(std::get<1>(key)),
                             SqlValue::of(std::get<2>(key)), SqlValue::of(std::get<3>(key)),
                             SqlValue::of(c.units), SqlValue::of(c.firstPass),
                             SqlValue::of(c.finalPass), SqlValue::of(c.retests)},
                            nullptr, nullptr, error)) {
            return false;
        }
    }
    return true;
}

bool addToFailures(SqlEngine& engine, const RunRecord& record, std::string& error) {
    std::map<std::tuple<std::string, std::string, std::string, std::string>, std::int64_t> items;
    std::int64_t failed = 0;
    for (const RunItem& item : record.items) {
        if (item.failed) {
            ++items[{item.kind, item.group, item.name, item.outcome}];
            ++failed;
        }
    }
    for (const auto& [key, n] : items) {
        if (!engine.execute(kAddFailure,
                            {SqlValue::of(record.startedAt), SqlValue::of(std::get<0>(key)),
                             SqlValue::of(std::get<1>(key)), SqlValue::of(std::get<2>(key)),
                             SqlValue::of(std::get<3>(key)), SqlValue::of(n)},
                            nullptr, nullptr, error)) {
            return false;
        }
    }
    const std::int64_t failing = record.verdict == "fail" ? 1 : 0;
    if (failing == 0 && failed == 0) {
        return true;
    }
    return engine.execute(
        kAddFailureDay,
        {SqlValue::of(record.startedAt), SqlValue::of(failing), SqlValue::of(failed)}, nullptr,
        nullptr, error);
}

}  // namespace

const char* const kTables[4] = {"unit_summary", "yield_rollup", "failure_rollup", "failure_days"};

std::vector<std::string> createTables(SqlDialect dialect) {
    const std::string text = textType(dialect);
    return {
        "CREATE TABLE unit_summary (unit " + text + " PRIMARY KEY, first_started_at " + text +
            " NOT NULL, first_attempt BIGINT NOT NULL, first_run_id " + text +
            " NOT NULL, station " + text + " NOT NULL, operator " + text + " NOT NULL, profile " +
            text +
            " NOT NULL, first_pass BIGINT NOT NULL, final_pass BIGINT NOT NULL, "
            "runs BIGINT NOT NULL)" +
            clustered(dialect),
        "CREATE TABLE yield_rollup (day " + text + " NOT NULL, station " + text +
            " NOT NULL, operator " + text + " NOT NULL, profile " + text +
            " NOT NULL, units BIGINT NOT NULL, first_pass BIGINT NOT NULL, "
            "final_pass BIGINT NOT NULL, retests BIGINT NOT NULL, "
            "PRIMARY KEY (day, station, operator, profile))" +
            clustered(dialect),
        // In the order failures groups them: the groups come without a sort.
        "CREATE TABLE failure_rollup (day " + text + " NOT NULL, kind " + text + " NOT NULL, grp " +
            text + " NOT NULL, name " + text + " NOT NULL, outcome " + text +
            " NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (kind, grp, name, outcome, day))" +
            clustered(dialect),
        "CREATE TABLE failure_days (day " + text +
            " PRIMARY KEY, failing_runs BIGINT NOT NULL, failed_items BIGINT NOT NULL)" +
            clustered(dialect),
    };
}

std::vector<std::string> buildFromRuns() {
    return {
        "INSERT INTO unit_summary (unit, first_started_at, first_attempt, first_run_id, station, "
        "operator, profile, first_pass, final_pass, runs) "
        "SELECT unit, MAX(CASE WHEN n = 1 THEN started_at END), "
        "MAX(CASE WHEN n = 1 THEN attempt END), MAX(CASE WHEN n = 1 THEN run_id END), "
        "MAX(CASE WHEN n = 1 THEN station END), MAX(CASE WHEN n = 1 THEN operator END), "
        "MAX(CASE WHEN n = 1 THEN profile END), "
        "MAX(CASE WHEN n = 1 AND verdict = 'pass' AND attempt <= 1 THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN verdict = 'pass' THEN 1 ELSE 0 END), COUNT(*) "
        "FROM (SELECT unit, run_id, attempt, verdict, started_at, station, operator, profile, "
        "ROW_NUMBER() OVER (PARTITION BY unit ORDER BY started_at, attempt, run_id) AS n "
        "FROM runs WHERE unit <> '' AND verdict IN ('pass', 'fail')) r GROUP BY unit",
        "INSERT INTO yield_rollup (day, station, operator, profile, units, first_pass, "
        "final_pass, retests) SELECT substr(first_started_at, 1, 10), station, operator, "
        "profile, COUNT(*), SUM(first_pass), SUM(final_pass), "
        "SUM(runs - 1 + CASE WHEN first_attempt > 1 THEN 1 ELSE 0 END) FROM unit_summary "
        "GROUP BY substr(first_started_at, 1, 10), station, operator, profile",
        "INSERT INTO failure_rollup (day, kind, grp, name, outcome, n) "
        "SELECT substr(r.started_at, 1, 10), i.kind, i.grp, i.name, i.outcome, COUNT(*) "
        "FROM items i JOIN runs r ON r.run_id = i.run_id WHERE i.failed = 1 "
        "GROUP BY substr(r.started_at, 1, 10), i.kind, i.grp, i.name, i.outcome",
        "INSERT INTO failure_days (day, failing_runs, failed_items) SELECT day, SUM(f), SUM(i) "
        "FROM (SELECT substr(started_at, 1, 10) AS day, 1 AS f, 0 AS i FROM runs "
        "WHERE verdict = 'fail' UNION ALL SELECT day, 0, n FROM failure_rollup) x GROUP BY day",
    };
}

bool addRun(SqlEngine& engine, const RunRecord& record, std::string& error) {
    if (engine.dialect() == SqlDialect::Postgres &&
        !engine.execute(kSummaryLock, {}, nullptr, nullptr, error)) {
        return false;
    }
    // Runs that never ended and runs without a unit are in no yield.
    const bool counted =
        !record.unit.empty() && (record.verdict == "pass" || record.verdict == "fail");
    return (!counted || addToYield(engine, record, error)) && addToFailures(engine, record, error);
}

}  // namespace run_summaries
