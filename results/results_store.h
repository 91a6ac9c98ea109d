// The results store: every station's runs in one place, behind one interface whatever engine
// holds them (SQLite in a file, PostgreSQL for a factory). The store logic (schema, storing a
// run, the queries) is shared; an engine only runs parameterised statements (sql_engine.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results/run_record.h"
#include "results/sql_engine.h"
#include "results/url_for_messages.h"

// The schema version this program writes; a store at an older version is upgraded when opened,
// one at a newer version is refused.
constexpr int kResultsSchemaVersion = 4;

enum class StoreOutcome { Stored, AlreadyStored, Failed };

struct StoreResult {
    StoreOutcome outcome = StoreOutcome::Failed;
    std::string error;  // with Failed: why, one line
};

// One attempt of a unit (history).
struct HistoryRow {
    std::string runId;
    int attempt = 0;
    bool retest = false;
    std::string verdict;
    std::string station;
    std::string operatorName;
    std::string profile;
    std::string startedAt;
    std::string endedAt;
    std::vector<std::string> problems;
    std::vector<std::string> failingItems;  // "Single - Panel 1 / FUEL PUMP: up", in item order
};

enum class YieldGrouping { Day, Week, Station, Operator, Profile };

struct YieldQuery {
    std::string since;  // "YYYY-MM-DD" (UTC) or "" for no lower bound; inclusive
    std::string until;  // "YYYY-MM-DD" (UTC) or "" for no upper bound; inclusive
    YieldGrouping by = YieldGrouping::Day;
};

// A unit counts under the key of its first run ever (the day or week it started, its station,
// operator, profile); a period takes the units whose first run started in it, with all their
// runs.
struct YieldRow {
    std::string key;
    std::int64_t unitsTested = 0;
    std::int64_t firstPass = 0;  // units whose first attempt passed
    std::int64_t finalPass = 0;  // units with a passing run
    std::int64_t retests = 0;    // runs after a unit's first attempt
};

struct FailureQuery {
    int top = 10;
    std::string since;
    std::string until;
};

// An item that failed: in how many runs, the share of the period's failing runs it failed in,
// and the cumulative share of all failed items up to this row (the Pareto's line).
struct FailureRow {
    std::string kind;  // "module", "value", "output"
    std::string item;  // "Single - Panel 1 / FUEL PUMP: up", "module 98 ...: outdated"
    std::int64_t count = 0;
    double share = 0.0;            // count / failing runs of the period
    double cumulativeShare = 0.0;  // running sum of counts / all failed items of the period
};

struct FailureReport {
    std::int64_t failingRuns = 0;
    std::int64_t failedItems = 0;  // all failed items of the period, not only the top rows
    std::vector<FailureRow> rows;
};

class ResultsStore {
  public:
    explicit ResultsStore(std::unique_ptr<SqlEngine> engine);

    // Creates the schema in an empty store, upgrades an older one, refuses a newer one:
    // "results store URL has schema version N; this zr8-results knows up to M: update the
    // program". false with that line.
    bool prepare(std::string& error);

    // One transaction: the run, its items and link events, or nothing. A run id already in the
    // store is AlreadyStored and changes nothing.
    StoreResult store(const RunRecord& record);

    bool history(const std::string& unit, std::vector<HistoryRow>& rows, std::string& error);
    bool yield(const YieldQuery& query, std::vector<YieldRow>& rows, std::string& error);
    bool failures(const FailureQuery& query, FailureReport& report, std::string& error);

    // The schema version the store holds (0: none yet).
    bool schemaVersion(int& version, std::string& error);

    SqlEngine& engine() { return *engine_; }
    const std::string& url() const { return engine_->url(); }

  private:
    friend class ImportBatch;
    friend class ResultsReadTransaction;
    // The run's rows inside the open transaction; Failed leaves some of them behind.
    StoreResult insertRun(const RunRecord& record);

    std::unique_ptr<SqlEngine> engine_;
    int readDepth_ = 0;  // open ResultsReadTransactions; only the outermost reaches the engine
};

// One read transaction over several queries, so that their answers are of one moment and agree
// with each other while stations store runs. The store's queries inside it, and read
// transactions nested in it, begin none of their own. Rolled back when it goes unended.
class ResultsReadTransaction {
  public:
    explicit ResultsReadTransaction(ResultsStore& store) : store_(store) {}
    ~ResultsReadTransaction();
    ResultsReadTransaction(const ResultsReadTransaction&) = delete;
    ResultsReadTransaction& operator=(const ResultsReadTransaction&) = delete;

    bool begin(std::string& error);
    bool end(std::string& error);

  private:
    ResultsStore& store_;
    bool open_ = false;
};

// Whether a SQLite file that is not there is made. Commands that only read refuse it: a
// mistyped path would otherwise leave an empty store behind and answer nothing.
enum class StoreOpening { CreateWhenMissing, MustExist };

// Opens the store a URL names and prepares its schema:
//   a path or "sqlite:PATH"            SQLite, the file made when missing (as opening says);
//   "postgresql://..." "postgres://..." PostgreSQL (libpq's URI; its PG* variables apply).
// nullptr with a one-line error.
std::unique_ptr<ResultsStore> openResultsStore(
    const std::string& url, std::string& error,
    StoreOpening opening = StoreOpening::CreateWhenMissing);
