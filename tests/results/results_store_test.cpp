// Storing runs on each engine: text comes back byte for byte, a run is stored once, a run that
// cannot be stored whole leaves nothing, and the schema version is upgraded or refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "results/import_batch.h"
#include "results/query_sql.h"
#include "results/run_summaries.h"
#include "store_fixture.h"

namespace {

// Every byte but NUL that well-formed UTF-8 text may hold, and what an SQL statement built by
// pasting text together would trip over.
std::string hostileText() {
    std::string text = "O'Brien \"quoted\" \\ back; -- DROP TABLE runs; $1 ? %s ";
    for (int c = 1; c < 0x20; ++c) {
        text += static_cast<char>(c);
    }
    text += "\x7f";
    text += "J\xc3\xbcrgen Wei\xc3\x9f \xe2\x82\xac \xf0\x9f\x9b\xab ";  // ü ß € and an airplane
    text += "\xc2\x85\xc2\x9f";  // C1 controls U+0085, U+009F
    return text;
}

using StoreRoundTrip = StoreTest;

TEST_P(StoreRoundTrip, TextComesBackExactlyAsStored) {
    const std::string text = hostileText();
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    RunRecord run = fixtureRun("0123456789abcdef0123456789abcdef", text, 1, text + " station",
                               text + " operator", "2026-12-07T08:00:00Z", false,
                               {failedValue(text + " group", text + " value")});
    run.problems = {text + " problem", "second"};
    ASSERT_EQ(store->store(run).outcome, StoreOutcome::Stored);

    std::vector<HistoryRow> rows;
    std::string error;
    ASSERT_TRUE(store->history(text, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].station, text + " station");
    EXPECT_EQ(rows[0].operatorName, text + " operator");
    EXPECT_EQ(rows[0].problems, run.problems);
    EXPECT_EQ(rows[0].failingItems, std::vector<std::string>{text + " group: " + text + " value"});

    // The unit is compared as text, never read as SQL.
    ASSERT_TRUE(store->history("x' OR '1'='1", rows, error)) << error;
    EXPECT_TRUE(rows.empty());
}

TEST_P(StoreRoundTrip, ARunStoredAgainIsAlreadyStoredAndChangesNothing) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    RunRecord run = fixtureRun("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ZR8-1001", 1, "Bench 1", "Ann",
                               "2026-12-07T08:00:00Z", false, {failedValue("G / L", "up")});
    EXPECT_EQ(store->store(run).outcome, StoreOutcome::Stored);
    // The same id again, even with other contents (a report edited after it was stored), keeps
    // what was stored first.
    run.station = "Bench 9";
    EXPECT_EQ(store->store(run).outcome, StoreOutcome::AlreadyStored);
    // Reopened, as the next run or an import would.
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->store(run).outcome, StoreOutcome::AlreadyStored);

    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 2);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs WHERE station = 'Bench 1'"), 1);
}

TEST_P(StoreRoundTrip, ARunThatCannotBeStoredWholeLeavesNothing) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    // The third item breaks a rule of the schema after the run and two items went in.
    RunRecord run = fixtureRun("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "ZR8-1002", 1, "Bench 1", "Ann",
                               "2026-12-07T08:00:00Z", false,
                               {failedValue("G / L", "up"), failedValue("G / L", "down")});
    RunItem bad = failedValue("G / L", "left");
    bad.kind = "lever";
    run.items.push_back(bad);
    const StoreResult result = store->store(run);
    EXPECT_EQ(result.outcome, StoreOutcome::Failed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), 0);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 0);

    // Nothing of it blocks the run once it can be stored.
    run.items.pop_back();
    EXPECT_EQ(store->store(run).outcome, StoreOutcome::Stored);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreRoundTrip, ::testing::ValuesIn(storeEngines()), engineName);

using StoreImportBatch = StoreTest;

RunRecord batchRun(char id, std::vector<RunItem> failed = {failedValue("G / L", "up")}) {
    return fixtureRun(std::string(32, id), std::string("ZR8-") + id, 1, "Bench 1", "Ann",
                      "2026-12-07T08:00:00Z", false, failed);
}

TEST_P(StoreImportBatch, ARefusedRunIsRolledBackAloneAndTheOthersAreCommitted) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    RunItem bad = failedValue("G / L", "left");
    bad.kind = "lever";  // breaks a rule of the schema after the run and an item went in
    {
        ImportBatch batch(*store, 2);
        EXPECT_EQ(batch.add(batchRun('a')).outcome, StoreOutcome::Stored);
        const StoreResult refused = batch.add(batchRun('b', {failedValue("G / L", "up"), bad}));
        EXPECT_EQ(refused.outcome, StoreOutcome::Failed);
        EXPECT_FALSE(refused.error.empty());
        EXPECT_FALSE(batch.lost());
        EXPECT_EQ(batch.add(batchRun('c')).outcome, StoreOutcome::Stored);
        EXPECT_EQ(batch.add(batchRun('a')).outcome, StoreOutcome::AlreadyStored);
        EXPECT_EQ(batch.add(batchRun('d')).outcome, StoreOutcome::Stored);
        std::string error;
        ASSERT_TRUE(batch.finish(error)) << error;
        EXPECT_EQ(batch.stored(), 3);
        EXPECT_EQ(batch.alreadyStored(), 1);
    }
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), 3);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs WHERE run_id LIKE 'b%'"), 0);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items WHERE run_id LIKE 'b%'"), 0);
    const auto perRun = static_cast<std::int64_t>(batchRun('a').items.size());
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 3 * perRun);
}

// A batch that never commits (the program stopped) leaves the batches before it whole and
// nothing of its own; importing the same runs again stores only what was lost.
TEST_P(StoreImportBatch, AnUncommittedBatchLeavesNothingAndIsStoredByTheNextImport) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    {
        ImportBatch batch(*store, 2);
        for (char id : {'a', 'b', 'c'}) {
            ASSERT_EQ(batch.add(batchRun(id)).outcome, StoreOutcome::Stored);
        }
        EXPECT_EQ(batch.stored(), 2);  // the first batch; the third run waits for its commit
    }
    const auto perRun = static_cast<std::int64_t>(batchRun('a').items.size());
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), 2);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 2 * perRun);

    ImportBatch again(*store, 2);
    for (char id : {'a', 'b', 'c'}) {
        ASSERT_NE(again.add(batchRun(id)).outcome, StoreOutcome::Failed);
    }
    std::string error;
    ASSERT_TRUE(again.finish(error)) << error;
    EXPECT_EQ(again.stored(), 1);
    EXPECT_EQ(again.alreadyStored(), 2);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), 3);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 3 * perRun);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreImportBatch, ::testing::ValuesIn(storeEngines()),
                         engineName);

using StoreSchema = StoreTest;

TEST_P(StoreSchema, ANewStoreHasTheCurrentVersion) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    int version = -1;
    std::string error;
    ASSERT_TRUE(store->schemaVersion(version, error)) << error;
    EXPECT_EQ(version, kResultsSchemaVersion);
    // Opening it again changes nothing.
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM schema_info"), 1);
}

// A store as an earlier program left it: version 3 had no summaries; version 2 had runs_unit
// on (unit, started_at) and not the indexes of version 3; version 1 had no indexes at all.
void returnToVersion(SqlEngine& engine, int version) {
    std::vector<std::string> statements;
    for (const char* table : run_summaries::kTables) {
        statements.push_back(std::string("DROP TABLE ") + table);
    }
    if (version == 2) {
        for (const char* statement :
             {"DROP INDEX IF EXISTS runs_unit_first", "DROP INDEX IF EXISTS runs_verdict",
              "CREATE INDEX runs_unit ON runs (unit, started_at)"}) {
            statements.push_back(statement);
        }
    }
    if (version == 1) {
        for (const char* statement :
             {"DROP INDEX IF EXISTS runs_unit_first", "DROP INDEX IF EXISTS runs_verdict",
              "DROP INDEX runs_started", "DROP INDEX items_failed"}) {
            statements.push_back(statement);
        }
    }
    std::string error;
    for (const std::string& statement : statements) {
        ASSERT_TRUE(engine.execute(statement, {}, nullptr, nullptr, error)) << error;
    }
    ASSERT_TRUE(engine.execute(query_sql::kUpdateVersion, {SqlValue::of(std::int64_t{version})},
                               nullptr, nullptr, error))
        << error;
}

std::string yieldText(ResultsStore& store, YieldGrouping by) {
    std::vector<YieldRow> rows;
    std::string error;
    EXPECT_TRUE(store.yield({"", "", by}, rows, error)) << error;
    std::string text;
    for (const YieldRow& row : rows) {
        text += row.key + " " + std::to_string(row.unitsTested) + " " +
                std::to_string(row.firstPass) + " " + std::to_string(row.finalPass) + " " +
                std::to_string(row.retests) + "\n";
    }
    FailureReport report;
    EXPECT_TRUE(store.failures({10, "", ""}, report, error)) << error;
    text += "failing runs " + std::to_string(report.failingRuns) + ", failed items " +
            std::to_string(report.failedItems) + "\n";
    for (const FailureRow& row : report.rows) {
        text += row.item + " " + std::to_string(row.count) + "\n";
    }
    return text;
}

// The upgrade builds the summaries from the runs already stored: the answers are those the
// store gave before, as it kept its summaries run by run.
TEST_P(StoreSchema, AnOlderStoreIsUpgradedKeepingItsRunsAndAnswers) {
    std::int64_t runs = 0;
    for (int from : {3, 2, 1}) {
        SCOPED_TRACE("from version " + std::to_string(from));
        std::string before;
        {
            std::unique_ptr<ResultsStore> store = open();
            ASSERT_NE(store, nullptr);
            // A retest that passed, stored before the failed first attempt it followed.
            const std::string unit = "ZR8-" + std::to_string(from);
            const std::string id(31, static_cast<char>('c' + from));
            ASSERT_EQ(
                store
                    ->store(fixtureRun(id + "2", unit, 2, "B", "A",
                                       "2026-12-0" + std::to_string(from) + "T09:00:00Z", true))
                    .outcome,
                StoreOutcome::Stored);
            ASSERT_EQ(store
                          ->store(fixtureRun(id + "1", unit, 1, "C", "D",
                                             "2026-12-0" + std::to_string(from) + "T08:00:00Z",
                                             false, {failedValue("Panel 1 / FUEL PUMP", "up")}))
                          .outcome,
                      StoreOutcome::Stored);
            runs += 2;
            before =
                yieldText(*store, YieldGrouping::Day) + yieldText(*store, YieldGrouping::Station);
            returnToVersion(store->engine(), from);
        }
        std::unique_ptr<ResultsStore> store = open();
        ASSERT_NE(store, nullptr);
        int version = -1;
        std::string error;
        ASSERT_TRUE(store->schemaVersion(version, error)) << error;
        EXPECT_EQ(version, kResultsSchemaVersion);
        EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs"), runs);
        EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM unit_summary"), runs / 2);
        EXPECT_EQ(yieldText(*store, YieldGrouping::Day) + yieldText(*store, YieldGrouping::Station),
                  before);
        // Each unit on the day and at the station of its first attempt, which failed.
        EXPECT_NE(before.find("2026-12-0" + std::to_string(from) + " 1 0 1 1\n"), std::string::npos)
            << before;
        EXPECT_NE(before.find("C " + std::to_string(runs / 2) + " 0 "), std::string::npos)
            << before;
        if (from == 3) {
            continue;
        }
        // The upgrade made the indexes: dropping one works only when it is there.
        for (const char* index : {"items_failed", "runs_unit_first", "runs_verdict"}) {
            EXPECT_TRUE(store->engine().execute(std::string("DROP INDEX ") + index, {}, nullptr,
                                                nullptr, error))
                << index << ": " << error;
        }
        if (from == 2) {
            // Version 1 starts from the index of version 2 it never had.
            ASSERT_TRUE(store->engine().execute("CREATE INDEX items_failed ON items (run_id)", {},
                                                nullptr, nullptr, error))
                << error;
        }
    }
}

TEST_P(StoreSchema, ANewerStoreIsRefusedAndLeftAsItIs) {
    {
        std::unique_ptr<ResultsStore> store = open();
        ASSERT_NE(store, nullptr);
        std::string error;
        ASSERT_TRUE(store->engine().execute(query_sql::kUpdateVersion,
                                            {SqlValue::of(std::int64_t{kResultsSchemaVersion + 7})},
                                            nullptr, nullptr, error))
            << error;
    }
    std::string error;
    EXPECT_EQ(openResultsStore(url(), error), nullptr);
    EXPECT_EQ(error, "results store " + url() + " has schema version " +
                         std::to_string(kResultsSchemaVersion + 7) +
                         "; this zr8-results knows up to " + std::to_string(kResultsSchemaVersion) +
                         ": update the program");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreSchema, ::testing::ValuesIn(storeEngines()), engineName);

}  // namespace

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What sits at a SQLite store's path that is not a store: refused with the reason, and left
// exactly as it was.
TEST(SqliteStoreFile, WhatIsNotAStoreIsRefusedAndLeftAlone) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zr8-results-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string damaged = (folder / "damaged.db").string();
    {
        std::ofstream out(damaged, std::ios::binary);
        out << std::string(8192, 'x');
    }
    const std::string target = (folder / "elsewhere.db").string();
    const std::string link = (folder / "link.db").string();
    std::filesystem::create_symlink(target, link);

    struct Case {
        std::string url;
        const char* reason;
    };
    for (const Case& c : {Case{damaged, "file is not a database"},
                          Case{"sqlite:" + link, "unable to open database file"}}) {
        std::string error;
        EXPECT_EQ(openResultsStore(c.url, error), nullptr) << c.url;
        EXPECT_EQ(error.rfind("results store " + c.url + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(readAll(damaged), std::string(8192, 'x'));
    EXPECT_FALSE(std::filesystem::exists(target));  // the link was not written through
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST(StoreUrl, MessagesNeverShowAPassword) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Files: nothing to hide, however the path looks.
        {"results.db", "results.db"},
        {"/srv/results:1@x.db", "/srv/results:1@x.db"},
        {"sqlite:/srv/qa:1@x/results.db", "sqlite:/srv/qa:1@x/results.db"},
        // A URI's user part; an '@' in the password hides up to the last one.
        {"postgresql://eol:s3cr@t@db.factory:5432/zr8?sslmode=require",
         "postgresql://eol:***@db.factory:5432/zr8?sslmode=require"},
        {"postgres://eol:pw@db/zr8", "postgres://eol:***@db/zr8"},
        {"postgresql://eol:@db/zr8", "postgresql://eol:***@db/zr8"},
        {"postgresql://eol@db/zr8", "postgresql://eol@db/zr8"},
        {"postgresql://db:5432/zr8", "postgresql://db:5432/zr8"},
        {"postgresql://db/zr8?user=a@b", "postgresql://db/zr8?user=a@b"},
        {"postgresql:///zr8?host=/run/postgresql", "postgresql:///zr8?host=/run/postgresql"},
        // A URI's parameters, first, last, in the middle, names percent-encoded, sslpassword.
        {"postgresql://db/zr8?password=s3cret", "postgresql://db/zr8?password=***"},
        {"postgresql://qa@db/zr8?password=s3cret&sslmode=require",
         "postgresql://qa@db/zr8?password=***&sslmode=require"},
        {"postgresql://db/zr8?sslmode=require&password=s%26cret&user=qa",
         "postgresql://db/zr8?sslmode=require&password=***&user=qa"},
        {"postgresql://db?pass%77ord=s3cret", "postgresql://db?pass%77ord=***"},
        {"postgresql://db/zr8?%70%61ssword=s3cret", "postgresql://db/zr8?%70%61ssword=***"},
        {"postgresql://db/zr8?sslpassword=keypass", "postgresql://db/zr8?sslpassword=***"},
        {"postgresql://u:a@db/zr8?password=b", "postgresql://u:***@db/zr8?password=***"},
        {"postgresql://db/zr8?application_name=password",
         "postgresql://db/zr8?application_name=password"},
        // libpq's key=value strings: spaces around '=', quoted values with escapes, unclosed.
        {"host=db password=s3cret dbname=zr8", "host=db password=*** dbname=zr8"},
        {"host=db password = s3cret dbname=zr8", "host=db password = *** dbname=zr8"},
        {"host=db password='s3 \\'cret' dbname=zr8", "host=db password=*** dbname=zr8"},
        {"host=db password='a\\\\' dbname=zr8", "host=db password=*** dbname=zr8"},
        {"password='s3cret", "password=***"},
        {"password=s3\\ cret user=qa", "password=*** user=qa"},
        {"user=password dbname=zr8", "user=password dbname=zr8"},
        {"host=db user=mypassword=x dbname=results", "host=db user=mypassword=x dbname=results"},
        {"host=db password='s3 \\' cret' dbname=results", "host=db password=*** dbname=results"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlForMessages(c.first), c.second) << c.first;
    }
}

TEST(StoreUrl, AStoreThatCannotBeOpenedIsNamedWithoutItsPassword) {
    // Not a postgresql:// URL, so taken for a file's name, which cannot be made there.
    std::string error;
    EXPECT_EQ(openResultsStore("/nonexistent-folder/host=db password=s3cret", error), nullptr);
    EXPECT_NE(error.find("/nonexistent-folder/host=db password=***: "), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

}  // namespace
