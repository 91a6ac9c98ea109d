// The store logic shared by every engine: schema versions, storing a run as one transaction,
// and the three queries.
#include "results/results_store.h"

#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "results/query_sql.h"
#include "results/run_summaries.h"
#include "results/run_text.h"
#include "text/json_value.h"
#include "text/user_text.h"

namespace {

// Null reads as 0; other text goes through strtoll in base 10, so text that is not a number also
// gives 0.
std::int64_t fieldInteger(const SqlField& field) {
    return field.null ? 0 : std::strtoll(field.text.c_str(), nullptr, 10);
}

// Null reads as an empty string, so callers cannot tell null from "".
std::string fieldText(const SqlField& field) {
    return field.null ? std::string() : field.text;
}

// The store keeps a run's problems as one JSON array of strings.
std::string problemsText(const std::vector<std::string>& problems) {
    // Each problem goes through userJsonString and the results are joined with commas, so two
    // problems give ["a","b"] and none gives "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out += (i == 0 ? "" : ",") + userJsonString(problems[i]);
    }
    return out + "]";
}

// Reverses problemsText; text that does not parse as a JSON array gives an empty list, and
// elements that are not strings are dropped.
std::vector<std::string> problemsFrom(const std::string& text) {
    std::vector<std::string> problems;
    JsonValue value;
    std::string error;
    if (parseJson(text, value, error) && value.type == JsonValue::Type::Array) {
        for (const JsonValue& element : value.elements) {
            if (element.type == JsonValue::Type::String) {
                problems.push_back(element.text);
            }
        }
    }
    return problems;
}

// The period's bounds as the queries compare them with started_at ("YYYY-MM-DDTHH:MM:SSZ"):
// from the first day's start to the start of the day after the last.
std::vector<SqlValue> periodParams(const std::string& since, const std::string& until) {
    // An empty until becomes "9999", which as text sorts after the started_at of any year from
    // 1970 to 9998, so the period has no end.
    return {SqlValue::of(since),
            SqlValue::of(until.empty() ? std::string("9999") : nextDay(until))};
}

// Rolls back a transaction that is still open when it goes.
class Transaction {
  public:
    // One begin per object: the destructor rolls back when begin succeeded and commit was not
    // reached, so each early return in prepare and store undoes the partial work.
    explicit Transaction(SqlEngine& engine) : engine_(engine) {}
    ~Transaction() {
        if (open_) {
            engine_.rollback();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin(TransactionKind kind, std::string& error) {
        open_ = engine_.begin(kind, error);
        return open_;
    }
    // open_ is cleared before committing, so a failed commit is not followed by a rollback from
    // the destructor.
    bool commit(std::string& error) {
        open_ = false;
        return engine_.commit(error);
    }

  private:
    SqlEngine& engine_;
    bool open_ = false;
};

// A run's rows go in with a few statements, not one per row: a store spends its time per
// statement (SQLite's steps, PostgreSQL's round trips). Statements carry a power of two rows, at
// most kMostRowsPerInsert and within the engine's parameter limit, so 112 items take three and
// an engine keeps at most eight statement texts per table, whatever the runs' sizes.
constexpr std::size_t kMostRowsPerInsert = 128;

// Halves from 128 until the batch fits both the rows left and the parameter limit: 112 rows give
// 64, then 32, then 16; with 10 columns and a limit of 500, 64 rows need 640 parameters, so 32 are
// taken. Never goes below 1 row.
std::size_t rowsOfNextInsert(std::size_t remaining, std::size_t columns, std::size_t limit) {
    std::size_t rows = kMostRowsPerInsert;
    while (rows > 1 && (rows > remaining || rows * columns > limit)) {
        rows /= 2;
    }
    return rows;
}

// The statement texts of each size, made once: a text of 128 rows is about 1 400 parameters
// long, and making it again for every run cost as much as some of its rows' inserting.
using InsertTexts = std::array<std::string, 8>;  // 1, 2, 4, ... kMostRowsPerInsert rows
static_assert(std::size_t{1} << (std::tuple_size<InsertTexts>::value - 1) == kMostRowsPerInsert,
              "a text for every power of two up to kMostRowsPerInsert");

// texts[i] holds sqlFor's text for 2^i rows, so a run of any size uses only these eight texts.
template <typename SqlFor>
InsertTexts insertTexts(SqlFor sqlFor) {
    InsertTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = sqlFor(std::size_t{1} << i);
    }
    return texts;
}

// Finds the smallest power of two at or above rows; rowsOfNextInsert gives only powers of two up
// to 128, so the match is exact and inside the array.
const std::string& textOf(const InsertTexts& texts, std::size_t rows) {
    std::size_t i = 0;
    while ((std::size_t{1} << i) < rows) {
        ++i;
    }
    return texts[i];
}

// Inserts count rows, appendRow(i, params) giving row i's values, with statements of
// texts' sizes.
template <typename AppendRow>
bool insertRows(SqlEngine& engine, std::size_t count, std::size_t columns, const InsertTexts& texts,
                AppendRow appendRow, std::string& error) {
    // One params vector is cleared and reused for each batch, and reserve sizes it to that batch's
    // rows times columns.
    std::vector<SqlValue> params;
    for (std::size_t done = 0; done < count;) {
        const std::size_t rows = rowsOfNextInsert(count - done, columns, engine.parameterLimit());
        params.clear();
        params.reserve(rows * columns);
        for (std::size_t i = done; i < done + rows; ++i) {
            appendRow(i, params);
        }
        if (!engine.execute(textOf(texts, rows), params, nullptr, nullptr, error)) {
            return false;
        }
        done += rows;
    }
    return true;
}

bool insertItems(SqlEngine& engine, const RunRecord& record, std::string& error) {
    // The values must follow the column order of query_sql::insertItems; i, the item's position in
    // record.items, is stored so that item order can be rebuilt.
    const auto appendRow = [&record](std::size_t i, std::vector<SqlValue>& params) {
        const RunItem& item = record.items[i];
        params.push_back(SqlValue::borrow(record.runId));
        params.push_back(SqlValue::of(static_cast<std::int64_t>(i)));
        params.push_back(SqlValue::borrow(item.kind));
        params.push_back(SqlValue::borrow(item.group));
        params.push_back(SqlValue::of(std::int64_t{item.slot}));
        params.push_back(SqlValue::borrow(item.name));
        params.push_back(SqlValue::of(std::int64_t{item.required ? 1 : 0}));
        params.push_back(SqlValue::of(std::int64_t{item.seen ? 1 : 0}));
        params.push_back(SqlValue::borrow(item.outcome));
        params.push_back(SqlValue::of(std::int64_t{item.failed ? 1 : 0}));
        // A value without a first-seen time is stored as SQL null, not as 0 seconds.
        params.push_back(item.hasFirstSeen ? SqlValue::of(item.firstSeenSeconds)
                                           : SqlValue::null());
    };
    // A function-local static, so the texts are built on the first call and reused for every later
    // run.
    static const InsertTexts texts = insertTexts(query_sql::insertItems);
    return insertRows(engine, record.items.size(), query_sql::kItemColumns, texts, appendRow,
                      error);
}

bool insertLinkEvents(SqlEngine& engine, const RunRecord& record, std::string& error) {
    const auto appendRow = [&record](std::size_t i, std::vector<SqlValue>& params) {
        const RunLinkEvent& event = record.linkEvents[i];
        params.push_back(SqlValue::borrow(record.runId));
        params.push_back(SqlValue::of(std::int64_t{event.seq}));
        params.push_back(SqlValue::of(event.at));
        params.push_back(SqlValue::borrow(event.kind));
        params.push_back(SqlValue::borrow(event.detail));
    };
    static const InsertTexts texts = insertTexts(query_sql::insertLinkEvents);
    return insertRows(engine, record.linkEvents.size(), query_sql::kLinkEventColumns, texts,
                      appendRow, error);
}

}  // namespace

ResultsStore::ResultsStore(std::unique_ptr<SqlEngine> engine) : engine_(std::move(engine)) {}

// A store without a schema_info table reports version 0, a store with no schema yet, and still
// succeeds.
bool ResultsStore::schemaVersion(int& version, std::string& error) {
    bool exists = false;
    if (!engine_->hasTable("schema_info", exists, error)) {
        return false;
    }
    version = 0;
    if (!exists) {
        return true;
    }
    std::vector<SqlRow> rows;
    if (!engine_->execute(query_sql::kReadVersion, {}, &rows, nullptr, error)) {
        return false;
    }
    // The version query must give exactly one row whose first field is not null; anything else is
    // reported as a damaged store.
    if (rows.size() != 1 || rows[0].empty() || rows[0][0].null) {
        error = "results store " + url() + " is damaged: its schema version is not one number";
        return false;
    }
    version = static_cast<int>(fieldInteger(rows[0][0]));
    return true;
}

// Returns at once when the version already matches; otherwise it creates or upgrades the schema
// inside one Schema transaction, so either every step is applied along with the new version number
// or none is.
bool ResultsStore::prepare(std::string& error) {
    int version = 0;
    if (!schemaVersion(version, error)) {
        return false;
    }
    if (version == kResultsSchemaVersion) {
        return true;
    }
    // Another client may be creating or upgrading the same store: look again holding the
    // schema lock.
    Transaction transaction(*engine_);
    // The first look at the version was taken outside the lock, so it is read again once the lock
    // is held.
    if (!transaction.begin(TransactionKind::Schema, error) || !schemaVersion(version, error)) {
        return false;
    }
    if (version > kResultsSchemaVersion) {
        error = "results store " + url() + " has schema version " + std::to_string(version) +
                "; this zr8-results knows up to " + std::to_string(kResultsSchemaVersion) +
                ": update the program";
        return false;
    }
    if (version == kResultsSchemaVersion) {
        return transaction.commit(error);  // another client made it meanwhile
    }
    const int from = version;
    // Each step from the current version up to kResultsSchemaVersion runs its statements in order,
    // so a store at version 1 would get step 2's statements and then step 3's; a failing statement
    // returns and the Transaction rolls all steps back.
    for (int step = version + 1; step <= kResultsSchemaVersion; ++step) {
        for (const std::string& statement : query_sql::upgradeTo(step, engine_->dialect())) {
            if (!engine_->execute(statement, {}, nullptr, nullptr, error)) {
                error = "cannot upgrade the results store " + url() + " to schema version " +
                        std::to_string(step) + ": " + error;
                return false;
            }
        }
    }
    // A store at version 0 has no version row yet, so it is inserted; any other store has one to
    // update.
    const char* const write = from == 0 ? query_sql::kInsertVersion : query_sql::kUpdateVersion;
    if (!engine_->execute(write, {SqlValue::of(std::int64_t{kResultsSchemaVersion})}, nullptr,
                          nullptr, error)) {
        return false;
    }
    return transaction.commit(error);
}

StoreResult ResultsStore::store(const RunRecord& record) {
    StoreResult result;
    Transaction transaction(*engine_);
    if (!transaction.begin(TransactionKind::Write, result.error)) {
        return result;
    }
    // insertRun runs inside the write transaction, and the transaction is committed only when
    // insertRun reports Stored.
    result = insertRun(record);
    if (result.outcome != StoreOutcome::Stored) {
        return result;  // the transaction rolls back: nothing was changed
    }
    // A failed commit turns Stored into Failed, with the engine's reason in result.error.
    if (!transaction.commit(result.error)) {
        result.outcome = StoreOutcome::Failed;
    }
    return result;
}

// The run row goes in first, so a run id that is already stored stops before any item rows are
// written; items, link events and summaries follow in that order.
StoreResult ResultsStore::insertRun(const RunRecord& record) {
    StoreResult result;
    // The values must follow the column order of kInsertRun; the uint64 counters cast to int64
    // without loss because readLink keeps them at or below 2^53.
    const std::vector<SqlValue> run = {
        SqlValue::borrow(record.runId),
        SqlValue::borrow(record.unit),
        SqlValue::of(std::int64_t{record.attempt}),
        SqlValue::of(std::int64_t{record.retest ? 1 : 0}),
        SqlValue::borrow(record.operatorName),
        SqlValue::borrow(record.station),
        SqlValue::borrow(record.profile),
        SqlValue::borrow(record.toolVersion),
        SqlValue::borrow(record.connection),
        SqlValue::borrow(record.adapterSerial),
        SqlValue::borrow(record.mainboard),
        SqlValue::borrow(record.hostName),
        SqlValue::borrow(record.startedAt),
        SqlValue::borrow(record.endedAt),
        SqlValue::of(record.seconds),
        SqlValue::borrow(record.verdict),
        SqlValue::of(problemsText(record.problems)),
        SqlValue::of(static_cast<std::int64_t>(record.bytes)),
        SqlValue::of(static_cast<std::int64_t>(record.records)),
        SqlValue::of(static_cast<std::int64_t>(record.dropped)),
        SqlValue::of(static_cast<std::int64_t>(record.cutOff)),
        SqlValue::of(std::int64_t{record.formatVersion}),
    };
    std::int64_t inserted = 0;
    if (!engine_->execute(query_sql::kInsertRun, run, nullptr, &inserted, result.error)) {
        return result;
    }
    // When the run statement changes no row, the run counts as already stored; store then leaves
    // without committing, so nothing is written.
    if (inserted == 0) {
        result.outcome = StoreOutcome::AlreadyStored;
        return result;
    }
    if (!insertItems(*engine_, record, result.error) ||
        !insertLinkEvents(*engine_, record, result.error)) {
        return result;
    }
    if (!run_summaries::addRun(*engine_, record, result.error)) {
        return result;
    }
    result.outcome = StoreOutcome::Stored;
    return result;
}

bool ResultsStore::history(const std::string& unit, std::vector<HistoryRow>& rows,
                           std::string& error) {
    rows.clear();
    // Both queries run in one read transaction; when another ResultsReadTransaction on this store
    // is open, this one only joins it.
    ResultsReadTransaction transaction(*this);
    std::vector<SqlRow> runs;
    std::vector<SqlRow> items;
    if (!transaction.begin(error) ||
        !engine_->execute(query_sql::kHistoryRuns, {SqlValue::of(unit)}, &runs, nullptr, error) ||
        !engine_->execute(query_sql::kHistoryFailedItems, {SqlValue::of(unit)}, &items, nullptr,
                          error) ||
        !transaction.end(error)) {
        return false;
    }
    for (const SqlRow& run : runs) {
        HistoryRow row;
        row.runId = fieldText(run[0]);
        row.attempt = static_cast<int>(fieldInteger(run[1]));
        row.retest = fieldInteger(run[2]) != 0;
        row.verdict = fieldText(run[3]);
        row.station = fieldText(run[4]);
        row.operatorName = fieldText(run[5]);
        row.profile = fieldText(run[6]);
        row.startedAt = fieldText(run[7]);
        row.endedAt = fieldText(run[8]);
        row.problems = problemsFrom(fieldText(run[9]));
        // Failed items are matched to their run by run id, so each run scans the whole list of
        // failed items.
        for (const SqlRow& item : items) {
            if (fieldText(item[0]) == row.runId) {
                row.failingItems.push_back(itemLabel(fieldText(item[1]), fieldText(item[2]),
                                                     fieldText(item[3]), fieldText(item[4])));
            }
        }
        rows.push_back(std::move(row));
    }
    return true;
}

bool ResultsStore::yield(const YieldQuery& query, std::vector<YieldRow>& rows, std::string& error) {
    rows.clear();
    std::vector<SqlRow> result;
    // A single statement, so it runs without a read transaction; periodParams supplies the two
    // bounds of started_at.
    if (!engine_->execute(query_sql::yield(query.by, engine_->dialect()),
                          periodParams(query.since, query.until), &result, nullptr, error)) {
        return false;
    }
    for (const SqlRow& field : result) {
        YieldRow row;
        row.key = fieldText(field[0]);
        row.unitsTested = fieldInteger(field[1]);
        row.firstPass = fieldInteger(field[2]);
        row.finalPass = fieldInteger(field[3]);
        row.retests = fieldInteger(field[4]);
        rows.push_back(std::move(row));
    }
    return true;
}

bool ResultsStore::failures(const FailureQuery& query, FailureReport& report, std::string& error) {
    report = FailureReport();
    std::vector<SqlValue> params = periodParams(query.since, query.until);
    std::vector<SqlRow> totals;
    std::vector<SqlRow> top;
    ResultsReadTransaction transaction(*this);
    if (!transaction.begin(error) ||
        !engine_->execute(query_sql::kFailureTotals, params, &totals, nullptr, error)) {
        return false;
    }
    // The limit for the top list is added as a third parameter after the period bounds, which the
    // totals statement used alone.
    params.push_back(SqlValue::of(std::int64_t{query.top}));
    if (!engine_->execute(query_sql::kFailureTop, params, &top, nullptr, error) ||
        !transaction.end(error)) {
        return false;
    }
    // Totals stay zero unless the query gives one row of two fields, and a zero total leaves the
    // shares below at their defaults.
    if (totals.size() == 1 && totals[0].size() == 2) {
        report.failingRuns = fieldInteger(totals[0][0]);
        report.failedItems = fieldInteger(totals[0][1]);
    }
    std::int64_t cumulative = 0;
    for (const SqlRow& field : top) {
        FailureRow row;
        row.kind = fieldText(field[0]);
        row.item =
            itemLabel(row.kind, fieldText(field[1]), fieldText(field[2]), fieldText(field[3]));
        row.count = fieldInteger(field[4]);
        cumulative += row.count;
        // With 10 failing runs, 20 failed items and top counts of 8 and 6, the shares are 0.8 and
        // 0.6 and the cumulative shares 0.4 and 0.7.
        if (report.failingRuns > 0) {
            row.share = static_cast<double>(row.count) / static_cast<double>(report.failingRuns);
        }
        if (report.failedItems > 0) {
            row.cumulativeShare =
                static_cast<double>(cumulative) / static_cast<double>(report.failedItems);
        }
        report.rows.push_back(std::move(row));
    }
    return true;
}

ResultsReadTransaction::~ResultsReadTransaction() {
    // An object dropped without end lowers the depth, and the one that brings it to zero rolls
    // back the engine's read transaction.
    if (open_ && --store_.readDepth_ == 0) {
        store_.engine_->rollback();
    }
}

// readDepth_ counts the open ResultsReadTransactions on the store; only the first opens the
// engine's transaction, and a second begin on the same object does nothing.
bool ResultsReadTransaction::begin(std::string& error) {
    if (open_) {
        return true;
    }
    if (store_.readDepth_ == 0 && !store_.engine_->begin(TransactionKind::Read, error)) {
        return false;
    }
    ++store_.readDepth_;
    open_ = true;
    return true;
}

bool ResultsReadTransaction::end(std::string& error) {
    if (!open_) {
        return true;
    }
    open_ = false;
    // An inner end only lowers the depth; the engine's transaction is committed when the last open
    // one ends.
    return --store_.readDepth_ > 0 || store_.engine_->commit(error);
}

std::unique_ptr<ResultsStore> openResultsStore(const std::string& url, std::string& error,
                                               StoreOpening opening) {
    std::unique_ptr<SqlEngine> engine;
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        engine = openPostgresEngine(url, error);
    } else if (url.empty() || url == "sqlite:") {
        error =
            "no results store named: give --results URL (a file, sqlite:PATH or "
            "postgresql://...)";
        return nullptr;
    } else {
        // "sqlite:/data/r.db" opens "/data/r.db"; a URL without that prefix is taken whole as a
        // file path.
        const std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
        engine = openSqliteEngine(path, urlForMessages(url), error,
                                  opening == StoreOpening::CreateWhenMissing);
    }
    if (engine == nullptr) {
        return nullptr;
    }
    auto store = std::make_unique<ResultsStore>(std::move(engine));
    // prepare creates or upgrades the schema before the store is handed out; when it fails, the
    // store and its engine are dropped and null is returned with error set.
    if (!store->prepare(error)) {
        return nullptr;
    }
    return store;
}
