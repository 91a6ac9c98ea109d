// The three questions over a small week of runs whose answers were worked out by hand:
//
//   unit  attempt  station   started (UTC)        verdict  failed
//   U1    1        A (Ann)   2026-12-07 08:00     pass
//   U2    1        A (Ann)   2026-12-07 09:00     fail     FUEL PUMP up, STARTER up
//   U2    2        B (Bo)    2026-12-07 10:00     fail     FUEL PUMP up
//   U2    3        B (Bo)    2026-12-08 07:00     pass
//   U3    1        B (Bo)    2026-12-08 08:00     fail     FUEL PUMP up, module 98 outdated
//   U4    1        B (Bo)    2026-12-08 09:00     pass
//   U5    1        A (Ann)   2026-12-14 09:00     fail     output step "gear lights green" n
//   U5    2        A (Ann)   2026-12-14 10:00     pass
//
// 2026-12-07 and 2026-12-14 are Mondays. Stored out of order, so order comes from the query.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {

const char* const kFuelPump = "Single - Panel 1 / FUEL PUMP";

RunItem failedModule() {
    RunItem item;
    item.kind = "module";
    item.group = "module 98";
    item.slot = 98;
    item.name = "ORVAN ZR8 PowerQuadrant Modul";
    item.required = true;
    item.seen = true;
    item.outcome = "outdated";
    item.failed = true;
    return item;
}

RunItem failedStep() {
    RunItem item;
    item.kind = "output";
    item.group = "output test";
    item.name = "gear lights green";
    item.required = true;
    item.outcome = "fail";
    item.failed = true;
    return item;
}

std::string id(int n) {
    std::string text = std::to_string(n);
    return std::string(32 - text.size(), '0') + text;
}

class StoreQueries : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        store_ = open();
        ASSERT_NE(store_, nullptr);
        const std::vector<RunRecord> runs = {
            fixtureRun(id(8), "U5", 2, "A", "Ann", "2026-12-14T10:00:00Z", true),
            fixtureRun(id(3), "U2", 2, "B", "Bo", "2026-12-07T10:00:00Z", false,
                       {failedValue(kFuelPump, "up")}),
            fixtureRun(id(1), "U1", 1, "A", "Ann", "2026-12-07T08:00:00Z", true),
            fixtureRun(id(5), "U3", 1, "B", "Bo", "2026-12-08T08:00:00Z", false,
                       {failedValue(kFuelPump, "up"), failedModule()}),
            fixtureRun(id(4), "U2", 3, "B", "Bo", "2026-12-08T07:00:00Z", true),
            fixtureRun(
                id(2), "U2", 1, "A", "Ann", "2026-12-07T09:00:00Z", false,
                {failedValue(kFuelPump, "up"), failedValue("Single - Panel 1 / STARTER", "up")}),
            fixtureRun(id(6), "U4", 1, "B", "Bo", "2026-12-08T09:00:00Z", true),
            fixtureRun(id(7), "U5", 1, "A", "Ann", "2026-12-14T09:00:00Z", false, {failedStep()}),
        };
        for (const RunRecord& run : runs) {
            ASSERT_EQ(store_->store(run).outcome, StoreOutcome::Stored) << run.runId;
        }
    }

    std::unique_ptr<ResultsStore> store_;
};

TEST_P(StoreQueries, HistoryListsEveryAttemptInOrderWithItsFailedItems) {
    std::vector<HistoryRow> rows;
    std::string error;
    ASSERT_TRUE(store_->history("U2", rows, error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].attempt, 1);
    EXPECT_EQ(rows[0].station, "A");
    EXPECT_EQ(rows[0].verdict, "fail");
    EXPECT_EQ(rows[0].failingItems, (std::vector<std::string>{"Single - Panel 1 / FUEL PUMP: up",
                                                              "Single - Panel 1 / STARTER: up"}));
    EXPECT_EQ(rows[1].attempt, 2);
    EXPECT_EQ(rows[1].operatorName, "Bo");
    EXPECT_EQ(rows[1].failingItems, std::vector<std::string>{"Single - Panel 1 / FUEL PUMP: up"});
    EXPECT_EQ(rows[2].attempt, 3);
    EXPECT_EQ(rows[2].verdict, "pass");
    EXPECT_EQ(rows[2].startedAt, "2026-12-08T07:00:00Z");
    EXPECT_TRUE(rows[2].failingItems.empty());

    ASSERT_TRUE(store_->history("U9", rows, error)) << error;
    EXPECT_TRUE(rows.empty());
}

struct YieldCase {
    const char* name;
    YieldQuery query;
    std::vector<YieldRow> expected;
};

TEST_P(StoreQueries, YieldCountsFirstPassFinalPassAndRetestsPerKey) {
    const std::vector<YieldCase> cases = {
        {"by day",
         {"", "", YieldGrouping::Day},
         {{"2026-12-07", 2, 1, 2, 2}, {"2026-12-08", 2, 1, 1, 0}, {"2026-12-14", 1, 0, 1, 1}}},
        {"by week",
         {"", "", YieldGrouping::Week},
         {{"2026-12-07", 4, 2, 3, 2}, {"2026-12-14", 1, 0, 1, 1}}},
        {"by station", {"", "", YieldGrouping::Station}, {{"A", 3, 1, 3, 3}, {"B", 2, 1, 1, 0}}},
        {"by operator",
         {"", "", YieldGrouping::Operator},
         {{"Ann", 3, 1, 3, 3}, {"Bo", 2, 1, 1, 0}}},
        // A period takes the units whose first run started in it, with all their runs: U2,
        // first tested on the 7th, counts there with its pass and retests of the 8th, and not
        // on the 8th.
        {"first day",
         {"2026-12-07", "2026-12-07", YieldGrouping::Day},
         {{"2026-12-07", 2, 1, 2, 2}}},
        {"second day",
         {"2026-12-08", "2026-12-08", YieldGrouping::Day},
         {{"2026-12-08", 2, 1, 1, 0}}},
        {"since only", {"2026-12-09", "", YieldGrouping::Station}, {{"A", 1, 0, 1, 1}}},
        {"nothing in the period", {"2026-12-10", "2026-12-13", YieldGrouping::Day}, {}},
    };
    for (const YieldCase& c : cases) {
        std::vector<YieldRow> rows;
        std::string error;
        ASSERT_TRUE(store_->yield(c.query, rows, error)) << c.name << ": " << error;
        ASSERT_EQ(rows.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].key, c.expected[i].key) << c.name;
            EXPECT_EQ(rows[i].unitsTested, c.expected[i].unitsTested)
                << c.name << " " << rows[i].key;
            EXPECT_EQ(rows[i].firstPass, c.expected[i].firstPass) << c.name << " " << rows[i].key;
            EXPECT_EQ(rows[i].finalPass, c.expected[i].finalPass) << c.name << " " << rows[i].key;
            EXPECT_EQ(rows[i].retests, c.expected[i].retests) << c.name << " " << rows[i].key;
        }
    }
}

TEST_P(StoreQueries, FailuresRankItemsWithTheirShareAndTheCumulativeShare) {
    // 4 failing runs, 6 failed items among them.
    FailureReport report;
    std::string error;
    ASSERT_TRUE(store_->failures({10, "", ""}, report, error)) << error;
    EXPECT_EQ(report.failingRuns, 4);
    EXPECT_EQ(report.failedItems, 6);
    ASSERT_EQ(report.rows.size(), 4u);
    EXPECT_EQ(report.rows[0].item, "Single - Panel 1 / FUEL PUMP: up");
    EXPECT_EQ(report.rows[0].count, 3);
    EXPECT_DOUBLE_EQ(report.rows[0].share, 0.75);
    EXPECT_DOUBLE_EQ(report.rows[0].cumulativeShare, 0.5);
    // Ties in the order of kind, then name.
    EXPECT_EQ(report.rows[1].item, "module 98 ORVAN ZR8 PowerQuadrant Modul: outdated");
    EXPECT_EQ(report.rows[2].item, "output test: gear lights green: fail");
    EXPECT_EQ(report.rows[3].item, "Single - Panel 1 / STARTER: up");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(report.rows[i].count, 1);
        EXPECT_DOUBLE_EQ(report.rows[i].share, 0.25);
        EXPECT_DOUBLE_EQ(report.rows[i].cumulativeShare, (3.0 + i) / 6.0);
    }

    // The top two keep their cumulative share against every failed item, not only the shown.
    ASSERT_TRUE(store_->failures({2, "", ""}, report, error)) << error;
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(report.rows[1].cumulativeShare, 4.0 / 6.0);

    // A period: only 2026-12-08, where U3 alone failed.
    ASSERT_TRUE(store_->failures({10, "2026-12-08", "2026-12-08"}, report, error)) << error;
    EXPECT_EQ(report.failingRuns, 1);
    EXPECT_EQ(report.failedItems, 2);
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(report.rows[0].share, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreQueries, ::testing::ValuesIn(storeEngines()), engineName);

}  // namespace
