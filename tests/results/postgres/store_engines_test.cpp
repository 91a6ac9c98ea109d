// The results store on both engines, each a real one (a SQLite file, the tests' PostgreSQL
// server): the same cases, the same expected answers, so the two engines agree by construction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "results/results_store.h"
#include "results/run_text.h"
#include "tests/results/postgres/postgres_test_server.h"

namespace {

// Selects the backend each parameterised case opens: a SQLite file in a fresh temporary folder, or
// a scratch database on the test PostgreSQL server.
enum class Engine { Sqlite, Postgres };

// The case names CTest shows: "/Sqlite", "/Postgres", without a dump of the parameter's bytes.
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Postgres ? "Postgres" : "Sqlite");
}

// Builds a required item marked failed with the given outcome; it sets neither seen nor any
// first-seen time, so these fields keep RunItem's defaults.
RunItem failedItem(const std::string& kind, const std::string& group, const std::string& name,
                   const std::string& outcome) {
    RunItem item;
    item.kind = kind;
    item.group = group;
    item.name = name;
    item.required = true;
    item.outcome = outcome;
    item.failed = true;
    return item;
}

// Builds a required value item that was seen, passed, and was first seen at 1.25 s. Every record
// from run() starts with one, so the failing-item lists and Pareto counts in the tests below show
// that passed items are left out.
RunItem passedItem(const std::string& group, const std::string& name) {
    RunItem item;
    item.kind = "value";
    item.group = group;
    item.name = name;
    item.required = true;
    item.seen = true;
    item.outcome = "pass";
    item.hasFirstSeen = true;
    item.firstSeenSeconds = 1.25;
    return item;
}

// Builds a whole record in which only the fields a test varies differ. retest follows attempt, so
// attempt 2 gives true. endedAt keeps the first 14 characters of startedAt, the date and the hour
// with its colon, and appends minutes and seconds: a run started at T08:00:00Z ends at T08:30:00Z.
// A "running" verdict leaves endedAt empty.
RunRecord run(const std::string& id, const std::string& unit, int attempt,
              const std::string& station, const std::string& operatorName,
              const std::string& profile, const std::string& startedAt, const std::string& verdict,
              std::vector<RunItem> failed = {}) {
    RunRecord record;
    record.runId = id;
    record.formatVersion = 2;
    record.unit = unit;
    record.attempt = attempt;
    record.retest = attempt > 1;
    record.station = station;
    record.operatorName = operatorName;
    record.profile = profile;
    record.toolVersion = "1.0.2";
    record.connection = "COM5";
    record.startedAt = startedAt;
    record.endedAt = verdict == "running" ? "" : startedAt.substr(0, 14) + "30:00Z";
    record.seconds = 1800.5;
    record.verdict = verdict;
    // Larger than 2^32, so the stored byte count needs more than 32 bits on either engine.
    record.bytes = 123456789012ULL;
    record.records = 4000;
    record.items = {passedItem("Single - Panel 1 / GEAR", "down")};
    // Failed items follow the passed item in the order given, so record.items.back() in later
    // tests is the last failed item passed in.
    for (RunItem& item : failed) {
        record.items.push_back(std::move(item));
    }
    // Every record carries the same single lost-link event at 12.5 s.
    RunLinkEvent lost;
    lost.at = 12.5;
    lost.kind = "lost";
    record.linkEvents = {lost};
    return record;
}

// Fixture that gives each case a freshly opened store on one engine. url_ is kept so that a case
// can open a second connection or reopen the same store after releasing store_.
class StoreOnEachEngine : public ::testing::TestWithParam<Engine> {
  protected:
    // The PostgreSQL branch goes through ZR8_REQUIRE_TEST_POSTGRES, which can end SetUp early;
    // StoreQueries checks IsSkipped for this reason. It then creates a ScratchDatabase and uses
    // its url(). The SQLite branch names a results.db inside a new unique folder, and the store is
    // expected to create that file when it opens.
    void SetUp() override {
        if (GetParam() == Engine::Postgres) {
            ZR8_REQUIRE_TEST_POSTGRES();
            database_.emplace();
            ASSERT_EQ(database_->error(), "");
            url_ = database_->url();
        } else {
            // mkdtemp replaces the XXXXXX in place, so the template must be a writable char array,
            // not a pointer to a literal.
            char folder[] = "/tmp/zr8-store.XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            folder_ = folder;
            url_ = folder_ + "/results.db";
        }
        store_ = open();
        ASSERT_NE(store_, nullptr);
    }
    // The store is released before its folder is removed. folder_ is empty on the PostgreSQL
    // branch, so only SQLite cases delete anything. The error_code overload keeps a failed removal
    // from throwing during teardown.
    void TearDown() override {
        store_.reset();
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    // Opens another connection on the same URL. It uses EXPECT rather than ASSERT because ASSERT
    // cannot be used in a function that returns a value, so each caller checks the pointer itself.
    std::unique_ptr<ResultsStore> open() {
        std::string error;
        auto store = openResultsStore(url_, error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }

    // Returns the unit's rows. On a failed query it returns an empty vector and records a test
    // failure, so an empty result alone does not tell the two apart.
    std::vector<HistoryRow> history(const std::string& unit) {
        std::vector<HistoryRow> rows;
        std::string error;
        EXPECT_TRUE(store_->history(unit, rows, error)) << error;
        return rows;
    }

    // Engaged only on the PostgreSQL branch, where it owns the scratch database for the fixture's
    // lifetime.
    std::optional<ScratchDatabase> database_;
    std::string folder_;
    std::string url_;
    std::unique_ptr<ResultsStore> store_;
};

// Each text goes into every free-text field at once: unit, station, operator, profile, item group
// and name, and problems. Each must come back byte for byte. The list covers quotes and
// backslashes, SQL text, multi-byte UTF-8, control bytes, LIKE and placeholder characters, and the
// empty string.
TEST_P(StoreOnEachEngine, TextRoundTripsExactly) {
    const std::vector<std::string> texts = {
        "O'Brien \"the\" \\ operator",
        "x'); DROP TABLE runs; --",
        "Prüfstand 3 · 検査 · \xF0\x9F\x9B\xA9",  // 2-, 3- and 4-byte UTF-8
        std::string("tab\there\nnew line\r\x01\x1b[31m\x7f") + "\xC2\x85",  // C0, DEL, C1
        "%_ LIKE wildcards and $1 placeholders",
        "",
    };
    // Each text gets its own run id and a unit prefixed with "U-", so the units are distinct and
    // each history query must return exactly one row.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const std::string unit = "U-" + text;
        RunRecord record =
            run("text-" + std::to_string(i), unit, 1, text, text, text, "2026-03-02T08:00:00Z",
                "fail", {failedItem("value", "Single - Panel 1 / " + text, text, "missing")});
        // Two problems in a set order, so the round trip also checks that their order is kept.
        record.problems = {text, "second " + text};
        ASSERT_EQ(store_->store(record).outcome, StoreOutcome::Stored) << i;

        std::vector<HistoryRow> rows = history(unit);
        ASSERT_EQ(rows.size(), 1u) << i;
        EXPECT_EQ(rows[0].station, text) << i;
        EXPECT_EQ(rows[0].operatorName, text) << i;
        EXPECT_EQ(rows[0].profile, text) << i;
        EXPECT_EQ(rows[0].problems, record.problems) << i;
        // The history returns labels built by itemLabel, not the raw fields, so the expected value
        // is built the same way.
        EXPECT_EQ(rows[0].failingItems,
                  std::vector<std::string>{
                      itemLabel("value", "Single - Panel 1 / " + text, text, "missing")})
            << i;
    }
    // A unit that differs only in a byte the other text lacks finds nothing.
    EXPECT_TRUE(history("U-O'Brien").empty());
}

// A second store of the same runId reports AlreadyStored, whether on the same connection or a new
// one. The Pareto totals then show one failing run with one failed item rather than two, and the
// passed item is not counted.
TEST_P(StoreOnEachEngine, SameRunStoredTwiceIsStoredOnce) {
    RunRecord record = run("a1", "ZR8-1001", 1, "S1", "ann", "P", "2026-03-02T08:00:00Z", "fail",
                           {failedItem("value", "Single - Panel 1 / BATT", "up", "missing")});
    EXPECT_EQ(store_->store(record).outcome, StoreOutcome::Stored);
    StoreResult again = store_->store(record);
    EXPECT_EQ(again.outcome, StoreOutcome::AlreadyStored) << again.error;
    // From another connection too, as a second station forwarding the same spooled report.
    EXPECT_EQ(open()->store(record).outcome, StoreOutcome::AlreadyStored);

    EXPECT_EQ(history("ZR8-1001").size(), 1u);
    FailureReport report;
    std::string error;
    ASSERT_TRUE(store_->failures(FailureQuery{}, report, error)) << error;
    EXPECT_EQ(report.failingRuns, 1);
    EXPECT_EQ(report.failedItems, 1);
}

// The unknown kind is the only thing wrong with the record. A Failed outcome followed by an empty
// history shows the earlier writes were undone. Storing the corrected record as Stored shows the
// failed attempt left the run id free.
TEST_P(StoreOnEachEngine, RunThatCannotBeStoredWholeLeavesNothing) {
    // The item the store refuses comes after the run's row and another item were written.
    RunRecord record = run("broken", "ZR8-2002", 1, "S1", "ann", "P", "2026-03-02T08:00:00Z",
                           "fail", {failedItem("no such kind", "G", "n", "missing")});
    StoreResult result = store_->store(record);
    ASSERT_EQ(result.outcome, StoreOutcome::Failed);
    // The error text is expected to name the results store as where the failure arose.
    EXPECT_NE(result.error.find("results store"), std::string::npos) << result.error;
    EXPECT_TRUE(history("ZR8-2002").empty());

    // The same run, mended, is then stored as new, and the connection is usable again.
    record.items.back().kind = "value";
    EXPECT_EQ(store_->store(record).outcome, StoreOutcome::Stored);
    EXPECT_EQ(history("ZR8-2002").size(), 1u);
}

// Writes kResultsSchemaVersion + 1 directly through the engine, then expects a fresh open to
// refuse the store with a message giving both numbers. The second half rolls the store back to
// version 1 and expects the open to upgrade it.
TEST_P(StoreOnEachEngine, NewerSchemaIsRefusedOlderIsUpgraded) {
    std::string error;
    ASSERT_TRUE(store_->engine().execute("UPDATE schema_info SET version = $1",
                                         {SqlValue::of(std::int64_t{kResultsSchemaVersion + 1})},
                                         nullptr, nullptr, error))
        << error;
    // Releasing store_ leaves it null until the reopen below; TearDown still works, because reset
    // on an empty pointer does nothing.
    store_.reset();
    EXPECT_EQ(openResultsStore(url_, error), nullptr);
    EXPECT_NE(error.find("has schema version " + std::to_string(kResultsSchemaVersion + 1) +
                         "; this zr8-results knows up to " + std::to_string(kResultsSchemaVersion) +
                         ": update the program"),
              std::string::npos)
        << error;

    // A store of the first version (tables, no indexes) comes up to date when opened.
    std::string reset;
    {
        // Back to version 1 by hand: the indexes of version 2 dropped.
        std::unique_ptr<SqlEngine> engine = GetParam() == Engine::Postgres
                                                ? openPostgresEngine(url_, reset)
                                                : openSqliteEngine(url_, url_, reset);
        // The engine lives only inside this block, so its connection is closed before the store is
        // opened again.
        ASSERT_NE(engine, nullptr) << reset;
        // Dropping the three indexes and writing version 1 makes the database look like a
        // first-version store.
        for (const char* statement :
             {"DROP INDEX runs_unit", "DROP INDEX runs_started", "DROP INDEX items_failed",
              "UPDATE schema_info SET version = 1"}) {
            ASSERT_TRUE(engine->execute(statement, {}, nullptr, nullptr, reset)) << reset;
        }
    }
    // The upgrade must happen during this open. Afterwards the version and all three indexes are
    // read back.
    store_ = open();
    ASSERT_NE(store_, nullptr);
    int version = 0;
    ASSERT_TRUE(store_->schemaVersion(version, error)) << error;
    EXPECT_EQ(version, kResultsSchemaVersion);
    std::vector<SqlRow> rows;
    // Each engine lists its indexes in its own catalogue: pg_indexes on PostgreSQL and
    // sqlite_master on SQLite. Three rows means every index was recreated.
    const char* indexes = GetParam() == Engine::Postgres
                              ? "SELECT indexname FROM pg_indexes WHERE indexname IN "
                                "('runs_unit', 'runs_started', 'items_failed')"
                              : "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                                "('runs_unit', 'runs_started', 'items_failed')";
    ASSERT_TRUE(store_->engine().execute(indexes, {}, &rows, nullptr, error)) << error;
    EXPECT_EQ(rows.size(), 3u);
}

// Four units over two weeks, two stations: first-pass and final yield, retests and the Pareto
// worked out by hand.
class StoreQueries : public StoreOnEachEngine {
  protected:
    // A fatal ASSERT in the base SetUp returns only from that function. Checking IsSkipped and
    // HasFatalFailure keeps the seeding from running against a null store_.
    void SetUp() override {
        StoreOnEachEngine::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // batt fails in r2, r4 and r5; module fails in r2 and lamp in r5. That gives the Pareto
        // test 3 failing runs and 5 failed items.
        const RunItem batt = failedItem("value", "Single - Panel 1 / BATT MASTER", "up", "missing");
        const RunItem module = failedItem("module", "module 98", "Kestrel", "outdated");
        const RunItem lamp = failedItem("output", "output test", "lamp test", "n");
        const std::vector<RunRecord> runs = {
            run("r1", "U1", 1, "S-A", "ann", "P", "2026-03-02T08:00:00Z", "pass"),
            run("r2", "U2", 1, "S-A", "ann", "P", "2026-03-02T09:00:00Z", "fail", {batt, module}),
            run("r3", "U2", 2, "S-B", "bob", "P", "2026-03-03T10:00:00Z", "pass"),
            run("r4", "U3", 1, "S-B", "bob", "P", "2026-03-03T11:00:00Z", "fail", {batt}),
            run("r5", "U3", 2, "S-B", "bob", "P", "2026-03-09T08:00:00Z", "fail", {batt, lamp}),
            // Never ended: in the history, not in the yield.
            run("r6", "U4", 1, "S-A", "ann", "Q", "2026-03-09T09:00:00Z", "running"),
        };
        // Stored out of order: the store orders.
        for (std::size_t i : {4u, 0u, 2u, 5u, 1u, 3u}) {
            // The order above stores r5, r1, r3, r6, r2 and r4, so U2's and U3's later attempts go
            // in before their first ones.
            ASSERT_EQ(store_->store(runs[i]).outcome, StoreOutcome::Stored) << runs[i].runId;
        }
    }

    // Flattens each YieldRow into strings in the order key, units tested, first pass, final pass,
    // retests. A whole table then compares in one EXPECT_EQ and prints readably when it fails.
    std::vector<std::vector<std::string>> yieldRows(YieldQuery query) {
        std::vector<YieldRow> rows;
        std::string error;
        EXPECT_TRUE(store_->yield(query, rows, error)) << error;
        std::vector<std::vector<std::string>> out;
        for (const YieldRow& row : rows) {
            out.push_back({row.key, std::to_string(row.unitsTested), std::to_string(row.firstPass),
                           std::to_string(row.finalPass), std::to_string(row.retests)});
        }
        return out;
    }
};

// U2's two attempts come back in attempt order, although r3 was stored first. Only r2 has failing
// items. The value item's label is its group, a colon and its name; the module item's label is
// built through itemLabel.
TEST_P(StoreQueries, HistoryListsEveryAttemptInOrder) {
    std::vector<HistoryRow> rows = history("U2");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].runId, "r2");
    EXPECT_EQ(rows[0].attempt, 1);
    EXPECT_FALSE(rows[0].retest);
    EXPECT_EQ(rows[0].verdict, "fail");
    EXPECT_EQ(rows[0].station, "S-A");
    EXPECT_EQ(rows[0].operatorName, "ann");
    EXPECT_EQ(rows[0].startedAt, "2026-03-02T09:00:00Z");
    EXPECT_EQ(rows[0].failingItems,
              (std::vector<std::string>{"Single - Panel 1 / BATT MASTER: up",
                                        itemLabel("module", "module 98", "Kestrel", "outdated")}));
    EXPECT_EQ(rows[1].runId, "r3");
    EXPECT_EQ(rows[1].attempt, 2);
    EXPECT_TRUE(rows[1].retest);
    EXPECT_EQ(rows[1].verdict, "pass");
    EXPECT_EQ(rows[1].station, "S-B");
    EXPECT_TRUE(rows[1].failingItems.empty());

    // A run still marked running appears in the history with that verdict. An unknown unit gives
    // an empty list, not an error.
    ASSERT_EQ(history("U4").size(), 1u);
    EXPECT_EQ(history("U4")[0].verdict, "running");
    EXPECT_TRUE(history("U9").empty());
}

// The running U4 is left out, so only U1, U2 and U3 count. Each unit is keyed by its first run in
// the period, and its later attempts count with it. U2 fails on the first day and passes on the
// next, so the first day shows 2 tested, 1 first pass (U1), 2 final passes and 1 retest. The
// second day shows U3 alone: 0, 0, and 1 retest from r5 a week later.
TEST_P(StoreQueries, YieldByEachGroupingAndPeriod) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        YieldQuery query;
        Rows rows;  // key, units tested, first pass, final pass, retests
    };
    // Station and operator also follow the unit's first run: U2's retest on S-B by bob still
    // counts under S-A and ann. When until is the first day, r3 falls outside, so U2 has no final
    // pass and no retest, giving 2, 1, 1, 0. The gap between the two weeks yields no rows.
    const Case cases[] = {
        {{"", "", YieldGrouping::Day},
         Rows{{"2026-03-02", "2", "1", "2", "1"}, {"2026-03-03", "1", "0", "0", "1"}}},
        {{"", "", YieldGrouping::Week}, Rows{{"2026-03-02", "3", "1", "2", "2"}}},
        {{"", "", YieldGrouping::Station},
         Rows{{"S-A", "2", "1", "2", "1"}, {"S-B", "1", "0", "0", "1"}}},
        {{"", "", YieldGrouping::Operator},
         Rows{{"ann", "2", "1", "2", "1"}, {"bob", "1", "0", "0", "1"}}},
        {{"", "", YieldGrouping::Profile}, Rows{{"P", "3", "1", "2", "2"}}},
        // The second week alone: U3's retest is its first run there, still not a first pass.
        {{"2026-03-09", "", YieldGrouping::Day}, Rows{{"2026-03-09", "1", "0", "0", "1"}}},
        {{"2026-03-09", "", YieldGrouping::Week}, Rows{{"2026-03-09", "1", "0", "0", "1"}}},
        // Until is inclusive: the whole of its day.
        {{"", "2026-03-02", YieldGrouping::Day}, Rows{{"2026-03-02", "2", "1", "1", "0"}}},
        {{"2026-03-04", "2026-03-08", YieldGrouping::Day}, Rows{}},
    };
    // The grouping prints as its integer value, since YieldGrouping has no printer here.
    for (const Case& c : cases) {
        EXPECT_EQ(yieldRows(c.query), c.rows)
            << "since " << c.query.since << " until " << c.query.until << " by "
            << static_cast<int>(c.query.by);
    }
}

// share is the item's count over the failing runs, and cumulativeShare is the running count over
// the failed items. BATT MASTER fails in 3 of 3 failing runs, so its share is 1.0 and its
// cumulative share is 3/5 = 0.6. The module item adds 1, for a share of 1/3 and a cumulative 4/5 =
// 0.8. The lamp item brings the cumulative share to 1.0.
TEST_P(StoreQueries, FailuresAreAParetoOfFailingRuns) {
    FailureReport report;
    std::string error;
    ASSERT_TRUE(store_->failures(FailureQuery{10, "", ""}, report, error)) << error;
    EXPECT_EQ(report.failingRuns, 3);
    EXPECT_EQ(report.failedItems, 5);
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_EQ(report.rows[0].item, "Single - Panel 1 / BATT MASTER: up");
    EXPECT_EQ(report.rows[0].count, 3);
    EXPECT_DOUBLE_EQ(report.rows[0].share, 1.0);
    EXPECT_DOUBLE_EQ(report.rows[0].cumulativeShare, 0.6);
    // Equal counts: by kind, then name.
    EXPECT_EQ(report.rows[1].kind, "module");
    EXPECT_EQ(report.rows[1].count, 1);
    EXPECT_DOUBLE_EQ(report.rows[1].share, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(report.rows[1].cumulativeShare, 0.8);
    EXPECT_EQ(report.rows[2].kind, "output");
    EXPECT_DOUBLE_EQ(report.rows[2].cumulativeShare, 1.0);

    // The top rows only, over the whole of the period's failures; and a period.
    ASSERT_TRUE(store_->failures(FailureQuery{1, "2026-03-03", "2026-03-03"}, report, error))
        << error;
    // Only r4 fails on that day, with its single BATT MASTER item.
    EXPECT_EQ(report.failingRuns, 1);
    EXPECT_EQ(report.failedItems, 1);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].count, 1);
    // With a limit of 1 over all runs, the cumulative share is still 3/5 = 0.6, because the totals
    // cover all five failed items, not only the rows returned.
    ASSERT_TRUE(store_->failures(FailureQuery{1, "", ""}, report, error)) << error;
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(report.rows[0].cumulativeShare, 0.6);
}

// Gives gtest the suffix it appends to each instantiated case name, the same text PrintTo writes.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Postgres ? "Postgres" : "Sqlite";
}

// Both suites run on both engines, so every expectation above must hold for SQLite and PostgreSQL
// alike.
INSTANTIATE_TEST_SUITE_P(Engines, StoreOnEachEngine,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, StoreQueries, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

}  // namespace
