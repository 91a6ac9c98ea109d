// Eight station processes storing 500 runs each into one store at the same time, on each
// engine: 4 000 runs, none lost, none twice; and 50 runs that every station stores (the same
// spooled report forwarded from several benches at once) land once each. The eight also meet
// an empty store, so they create its schema at the same time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "results/results_store.h"
#include "tests/results/postgres/postgres_test_server.h"

namespace {

// The store behind each case: a SQLite file in a scratch folder, or a scratch PostgreSQL database.
enum class Engine { Sqlite, Postgres };

// gtest uses this to print the parameter by its name rather than as raw bytes.
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Postgres ? "Postgres" : "Sqlite");
}

// 8 stations storing 500 runs of their own each make 4 000 runs; on top of those, every station
// also stores the same 50 shared runs.
constexpr int kStations = 8;
constexpr int kRunsEach = 500;
constexpr int kShared = 50;

// Runs a one-value query. No row or an empty row gives -1, so a broken query fails the count check
// that follows instead of reading past the result.
std::int64_t count(ResultsStore& store, const std::string& sql) {
    std::vector<SqlRow> rows;
    std::string error;
    EXPECT_TRUE(store.engine().execute(sql, {}, &rows, nullptr, error)) << error;
    return rows.size() == 1 && !rows[0].empty() ? std::stoll(rows[0][0].text) : -1;
}

class ConcurrentStations : public ::testing::TestWithParam<Engine> {};

TEST_P(ConcurrentStations, EveryRunLandsExactlyOnce) {
    std::optional<ScratchDatabase> database;
    std::string url;
    std::string folder;
    if (GetParam() == Engine::Postgres) {
        ZR8_REQUIRE_TEST_POSTGRES();
        database.emplace();
        ASSERT_EQ(database->error(), "");
        url = database->url();
    } else {
        // A fresh folder and no database file yet, so the eight workers must create the schema
        // among themselves.
        char name[] = "/tmp/zr8-stations.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        url = folder + "/results.db";
    }

    std::vector<FILE*> workers;
    for (int station = 0; station < kStations; ++station) {
        // The worker's path and the URL are single-quoted for the shell, and stderr is merged into
        // the captured output so that a failing worker's messages appear in the failure message.
        const std::string command = std::string("'") + ZR8_STORE_WORKER + "' '" + url + "' " +
                                    std::to_string(station) + " " + std::to_string(kRunsEach) +
                                    " " + std::to_string(kShared) + " 2>&1";
        // Every worker is started before any output is read, so all eight store at the same time.
        FILE* worker = popen(command.c_str(), "r");
        ASSERT_NE(worker, nullptr);
        workers.push_back(worker);
    }
    int stored = 0;
    int already = 0;
    for (FILE* worker : workers) {
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, worker)) {
            output += buffer;
        }
        const int status = pclose(worker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        int s = 0;
        int a = 0;
        int f = 0;
        // The worker's last tally is "stored N already N failed N". Its failed count is parsed,
        // but only the first two counts are summed.
        const std::size_t tally = output.find("stored ");
        ASSERT_NE(tally, std::string::npos) << output;
        ASSERT_EQ(std::sscanf(output.c_str() + tally, "stored %d already %d failed %d", &s, &a, &f),
                  3)
            << output;
        stored += s;
        already += a;
    }
    // Each shared run is stored by exactly one station (4 000 + 50 = 4 050), and the other 7
    // stations see it as already stored (7 × 50 = 350).
    EXPECT_EQ(stored, kStations * kRunsEach + kShared);
    EXPECT_EQ(already, (kStations - 1) * kShared);

    std::string error;
    auto store = openResultsStore(url, error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs WHERE run_id LIKE 'st%'"),
              kStations * kRunsEach);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM runs WHERE run_id LIKE 'shared-%'"), kShared);
    // The check expects three items for each stored run: 3 × 4 050 = 12 150.
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM items"), 3 * (kStations * kRunsEach + kShared));
    // Each station's runs all there: 500 distinct ids per station.
    EXPECT_EQ(count(*store,
                    "SELECT COUNT(*) FROM (SELECT station FROM runs WHERE run_id LIKE 'st%' "
                    "GROUP BY station HAVING COUNT(DISTINCT run_id) = 500) s"),
              kStations);
    // A single schema_info row shows that the eight stations creating the schema at once left one
    // schema, not eight.
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM schema_info"), 1);

    // The store is closed before its folder is removed.
    store.reset();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Postgres ? "Postgres" : "Sqlite";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentStations,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

}  // namespace
