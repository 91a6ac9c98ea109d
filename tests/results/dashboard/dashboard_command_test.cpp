// zr8-results dashboard over a real store of each engine (a SQLite file; PostgreSQL when the
// test fixture names a server): the page file replaced whole and a link at its name refused,
// the last failing runs of a period, newest first, and a page whose numbers are of one moment
// while a station stores a run.
#include "results/dashboard/dashboard_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "results/dashboard/dashboard_page.h"
#include "results/dashboard/dashboard_queries.h"
#include "results/results_store.h"
#include "tests/results/dashboard/dashboard_fixture.h"
#include "tests/results/forwarding_engine.h"
#include "tests/results/store_fixture.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A real engine that, once armed, lets something happen right after its next statement: there,
// between two of the dashboard's queries, a station stores a run.
class EngineWithAHook : public ForwardingEngine {
  public:
    using ForwardingEngine::ForwardingEngine;
    void afterNextStatement(std::function<void()> hook) { hook_ = std::move(hook); }

    bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) override {
        const bool ok = ForwardingEngine::execute(sql, params, rows, changed, error);
        if (hook_) {
            std::function<void()> hook = std::move(hook_);
            hook_ = nullptr;
            hook();
        }
        return ok;
    }

  private:
    std::function<void()> hook_;
};

// The fixture's runs in a store of each engine, and a folder of its own for pages.
class DashboardCommand : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        char pattern[] = "/tmp/zr8-dashboard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::unique_ptr<ResultsStore> store = open();
        ASSERT_NE(store, nullptr);
        for (const RunRecord& record : dashboardFixtureRuns()) {
            ASSERT_EQ(store->store(record).outcome, StoreOutcome::Stored);
        }
    }
    void TearDown() override {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
        StoreTest::TearDown();
    }

    // Writes the page of the fixture's store; err_ holds what it said.
    int run(const std::string& path, const DashboardQuery& query = DashboardQuery()) {
        std::unique_ptr<ResultsStore> store = open();
        if (!store) {
            return -1;
        }
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = writeDashboard(*store, url(), query, path, out, err);
        std::rewind(err);
        char buffer[4096];
        err_.assign(buffer, std::fread(buffer, 1, sizeof buffer, err));
        std::fclose(out);
        std::fclose(err);
        return status;
    }

    std::string folder_;
    std::string err_;
};

TEST_P(DashboardCommand, APageReplacesAFileButALinkAtItsNameIsRefusedNotFollowed) {
    const std::string victim = folder_ + "/victim.txt";
    std::ofstream(victim) << "keep me";
    const std::string link = folder_ + "/link.html";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(run(link), 2);
    EXPECT_NE(err_.find("symbolic link"), std::string::npos) << err_;
    EXPECT_EQ(readFile(victim), "keep me");

    const std::string page = folder_ + "/page.html";
    std::ofstream(page) << "last week's page";
    ASSERT_EQ(run(page), 0) << err_;
    const std::string html = readFile(page);
    EXPECT_NE(html.find("id=\"units-tested\" data-units=\"40\""), std::string::npos);
    EXPECT_NE(html.find("id=\"pareto-chart\""), std::string::npos);

    // A period without runs still makes a page, which says so.
    DashboardQuery later;
    later.since = "2027-01-01";
    ASSERT_EQ(run(page, later), 0) << err_;
    EXPECT_NE(readFile(page).find("id=\"no-runs\""), std::string::npos);
}

TEST_P(DashboardCommand, LastFailingRunsAreThePeriodsNewestFirst) {
    std::string error;
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);

    // What the fixture holds, worked out from its records rather than from the store.
    const struct {
        std::string since;
        std::string until;
        int limit;
    } periods[] = {{"2026-12-05", "2026-12-05", 50},
                   {"2026-12-02", "2026-12-04", 50},
                   {"", "", 3},
                   {"2026-12-06", "", 50},
                   {"2027-01-01", "", 50}};
    for (const auto& period : periods) {
        SCOPED_TRACE(period.since + ".." + period.until);
        std::vector<RunRecord> expected;
        for (const RunRecord& record : dashboardFixtureRuns()) {
            const std::string day = record.startedAt.substr(0, 10);
            if (record.verdict == "fail" && (period.since.empty() || day >= period.since) &&
                (period.until.empty() || day <= period.until)) {
                expected.push_back(record);
            }
        }
        std::sort(expected.begin(), expected.end(), [](const RunRecord& a, const RunRecord& b) {
            return a.startedAt != b.startedAt ? a.startedAt > b.startedAt : a.runId > b.runId;
        });
        if (expected.size() > static_cast<std::size_t>(period.limit)) {
            expected.resize(period.limit);
        }

        DashboardQuery query;
        query.since = period.since;
        query.until = period.until;
        query.lastFailing = period.limit;
        std::vector<DashboardFailingUnit> runs;
        ASSERT_TRUE(lastFailingRuns(*store, query, runs, error)) << error;
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].unit, expected[i].unit);
            EXPECT_EQ(runs[i].time, expected[i].startedAt);
            EXPECT_EQ(runs[i].station, expected[i].station);
            std::vector<std::string> failed;
            for (const RunItem& item : expected[i].items) {
                if (item.failed) {
                    failed.push_back(item.name);
                }
            }
            ASSERT_EQ(runs[i].failingItems.size(), failed.size());
            for (std::size_t k = 0; k < failed.size(); ++k) {
                // the store's item line ends with the item's name
                const std::string& line = runs[i].failingItems[k];
                EXPECT_EQ(line.substr(line.size() - std::min(line.size(), failed[k].size())),
                          failed[k]);
            }
        }
    }
}

TEST_P(DashboardCommand, ThePagesNumbersAreOfOneMomentWhileAStationStoresARun) {
    std::string error;
    std::unique_ptr<ResultsStore> plain = open();
    ASSERT_NE(plain, nullptr);
    DashboardData before;
    ASSERT_TRUE(loadDashboard(*plain, DashboardQuery(), before, error)) << error;

    // A failing retest of a unit the fixture failed, at its station, late on the fixture's last
    // day: it changes the retests, the Pareto and the last failing runs (it is the newest), all
    // read after the page's first query.
    RunRecord retest;
    std::string lastDay;
    for (const RunRecord& record : dashboardFixtureRuns()) {
        if (retest.runId.empty() && record.verdict == "fail" && record.attempt == 1) {
            retest = record;
        }
        lastDay = std::max(lastDay, record.startedAt.substr(0, 10));
    }
    ASSERT_FALSE(retest.runId.empty());
    retest.runId = std::string(32, 'f');
    retest.attempt = 9;
    retest.retest = true;
    retest.startedAt = retest.endedAt = lastDay + "T23:59:00Z";

    std::unique_ptr<SqlEngine> engine = GetParam() == "postgres"
                                            ? openPostgresEngine(url(), error)
                                            : openSqliteEngine(url(), url(), error);
    ASSERT_NE(engine, nullptr) << error;
    auto hooked = std::make_unique<EngineWithAHook>(std::move(engine));
    EngineWithAHook& hook = *hooked;
    ResultsStore store(std::move(hooked));
    ASSERT_TRUE(store.prepare(error)) << error;
    bool stored = false;
    hook.afterNextStatement([&] {
        std::unique_ptr<ResultsStore> station = open();  // a connection of its own
        stored = station != nullptr && station->store(retest).outcome == StoreOutcome::Stored;
    });
    DashboardData during;
    ASSERT_TRUE(loadDashboard(store, DashboardQuery(), during, error)) << error;
    ASSERT_TRUE(stored);
    EXPECT_EQ(dashboardPage(during), dashboardPage(before));

    // The run is there for the next page: the test could have told the pages apart.
    DashboardData after;
    ASSERT_TRUE(loadDashboard(store, DashboardQuery(), after, error)) << error;
    EXPECT_NE(dashboardPage(after), dashboardPage(before));
    EXPECT_EQ(after.retests, before.retests + 1);
    ASSERT_FALSE(after.lastFailingUnits.empty());
    EXPECT_EQ(after.lastFailingUnits.front().unit, retest.unit);
}

INSTANTIATE_TEST_SUITE_P(Engines, DashboardCommand, ::testing::ValuesIn(storeEngines()),
                         engineName);

}  // namespace
