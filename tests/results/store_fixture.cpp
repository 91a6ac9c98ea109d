/*
 * Prepares one results store per test case on the engine named by the test's parameter, and builds
 * the runs the tests store. For SQLite, SetUp makes a new temporary folder whose results.db
 * becomes the URL, and TearDown removes that folder. For PostgreSQL, it uses a scratch database
 * from the built-in test server when compiled with one; otherwise it uses the server named in the
 * environment after dropping the store's tables, or skips the case. open() must follow SetUp,
 * since it reads the URL that SetUp sets.
 */
#include "store_fixture.h"

#include <cstdlib>
#include <filesystem>

#ifdef ZR8_TEST_POSTGRES_SERVER
#include "tests/results/postgres/postgres_test_server.h"
#endif

namespace {

// An unset variable gives an empty URL, which SetUp takes as no server to test on.
std::string postgresUrl() {
    const char* url = std::getenv("ZR8_TEST_POSTGRES_URL");
    return url != nullptr ? url : "";
}

}  // namespace

std::vector<std::string> storeEngines() {
    return {"sqlite", "postgres"};
}

std::string engineName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

void StoreTest::SetUp() {
#ifdef ZR8_TEST_POSTGRES_SERVER
    // When the test server is built in, PostgreSQL cases return here and never read the
    // environment variable.
    if (GetParam() == "postgres") {
        ZR8_REQUIRE_TEST_POSTGRES();
        database_ = std::make_shared<ScratchDatabase>();
        ASSERT_EQ(database_->error(), "");
        url_ = database_->url();
        return;
    }
#endif
    // Reached for PostgreSQL only when no test server is built in, so the named server is shared
    // and its tables are dropped instead.
    if (GetParam() == "postgres") {
        url_ = postgresUrl();
        if (url_.empty()) {
            GTEST_SKIP() << "ZR8_TEST_POSTGRES_URL is not set: no PostgreSQL server to test on";
        }
        std::string error;
        std::unique_ptr<SqlEngine> engine = openPostgresEngine(url_, error);
        ASSERT_NE(engine, nullptr) << error;
        for (const char* table : {"items", "link_events", "runs", "schema_info"}) {
            ASSERT_TRUE(engine->execute(std::string("DROP TABLE IF EXISTS ") + table, {}, nullptr,
                                        nullptr, error))
                << error;
        }
        return;
    }
    // mkdtemp replaces the trailing XXXXXX in place, so the name is copied into a writable,
    // nul-terminated buffer first.
    const std::string templ =
        (std::filesystem::temp_directory_path() / "zr8-results-test-XXXXXX").string();
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    // folder_ is set only on the SQLite path, so TearDown deletes files only for SQLite cases.
    folder_ = name.data();
    url_ = folder_ + "/results.db";
}

void StoreTest::TearDown() {
    if (!folder_.empty()) {
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::unique_ptr<ResultsStore> StoreTest::open() {
    std::string error;
    std::unique_ptr<ResultsStore> store = openResultsStore(url_, error);
    // EXPECT rather than ASSERT, so a failure still returns the null store and each caller checks
    // it.
    EXPECT_NE(store, nullptr) << error;
    return store;
}

std::int64_t StoreTest::count(ResultsStore& store, const std::string& sql) {
    std::vector<SqlRow> rows;
    std::string error;
    EXPECT_TRUE(store.engine().execute(sql, {}, &rows, nullptr, error)) << error;
    // A query that returns no row, no column or NULL is reported as a failure, and -1 is returned
    // in its place.
    if (rows.size() != 1 || rows[0].empty() || rows[0][0].null) {
        ADD_FAILURE() << sql << " gave no number";
        return -1;
    }
    return std::strtoll(rows[0][0].text.c_str(), nullptr, 10);
}

RunItem failedValue(const std::string& group, const std::string& value) {
    RunItem item;
    item.kind = "value";
    item.group = group;
    item.name = value;
    item.required = true;
    item.seen = false;
    item.outcome = "fail";
    item.failed = true;
    return item;
}

RunRecord fixtureRun(const std::string& id, const std::string& unit, int attempt,
                     const std::string& station, const std::string& operatorName,
                     const std::string& startedAt, bool passed,
                     const std::vector<RunItem>& failedItems) {
    RunRecord run;
    run.runId = id;
    run.formatVersion = 2;
    run.unit = unit;
    run.attempt = attempt;
    // Attempts 0 and 1 are both first tries, so only attempts above 1 are marked as retests.
    run.retest = attempt > 1;
    run.station = station;
    run.operatorName = operatorName;
    run.profile = "Panel simulator demo";
    run.toolVersion = "1.0.2";
    run.connection = "COM5";
    run.startedAt = startedAt;
    // Ending at the start makes the run finished with zero duration.
    run.endedAt = startedAt;
    run.verdict = passed ? "pass" : "fail";
    run.items = failedItems;
    RunItem met;  // every run also holds an item it met, which no query may count as failed
    met.kind = "value";
    met.group = "Single - Panel 1 / BATT MASTER";
    met.name = "up";
    met.required = true;
    met.seen = true;
    met.outcome = "pass";
    met.hasFirstSeen = true;
    met.firstSeenSeconds = 1.25;
    run.items.push_back(met);
    return run;
}
