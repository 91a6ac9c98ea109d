// The summaries behind yield and failures stay exact whatever order runs arrive in: random runs
// (ties on the start, unnumbered and numbered attempts, runs that never ended, runs without a
// unit) stored one by one and in import batches, in random order, some twice; the store's
// answers must equal those worked out here from the raw runs and items tables, and equal again
// after the summaries are built from scratch as an upgrade builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "results/import_batch.h"
#include "results/run_summaries.h"
#include "results/run_text.h"
#include "store_fixture.h"

namespace {

// One stored run read back as text, with attempt parsed, so expected answers come from what the
// store holds rather than from the records sent to it.
struct RawRun {
    std::string runId, unit, verdict, station, operatorName, profile, startedAt;
    int attempt = 0;
};

// Builds count runs from the generator. Units are drawn from thirteen values, one of which is the
// empty unit; attempts range from 0 to 3. The first two starts are equal so that runs can tie, and
// verdicts favour pass and fail over running. Each run gets zero to two failed items on top of the
// fixture's met item.
std::vector<RunRecord> randomRuns(std::mt19937& random, int count) {
    const std::vector<std::string> starts = {"2026-03-02T08:00:00Z", "2026-03-02T08:00:00Z",
                                             "2026-03-02T23:59:59Z", "2026-03-03T00:00:00Z",
                                             "2026-03-04T12:00:00Z", "2026-03-09T07:30:00Z",
                                             "2026-03-15T18:00:00Z", "2026-03-16T06:00:00Z"};
    const std::vector<std::string> verdicts = {"pass", "pass", "fail", "fail", "running"};
    const std::vector<std::string> names = {"FUEL PUMP", "STARTER", "GEAR", "FLAPS"};
    std::vector<RunRecord> runs;
    for (int n = 0; n < count; ++n) {
        const int unit = static_cast<int>(random() % 13);
        // fixtureRun is told the run passed only to fill the record; the verdict drawn below
        // replaces it.
        RunRecord run =
            fixtureRun(std::string(30, 'a') + std::to_string(10 + n),
                       unit == 0 ? std::string() : "U" + std::to_string(unit),
                       static_cast<int>(random() % 4), std::string(1, "ABC"[random() % 3]),
                       random() % 2 ? "Ann" : "Bo", starts[random() % starts.size()], true);
        run.verdict = verdicts[random() % verdicts.size()];
        run.profile = random() % 4 ? "demo" : "full";
        const int failedItems = static_cast<int>(random() % 3);
        for (int i = 0; i < failedItems; ++i) {
            // Four names with two values make the same failed labels recur across runs, and even
            // within one run, so the counts add up over many runs.
            run.items.push_back(failedValue("Single - Panel 1 / " + names[random() % names.size()],
                                            random() % 3 ? "up" : "down"));
        }
        runs.push_back(run);
    }
    // Run ids that sort against the order the runs were made in, so that ties on the start
    // are broken by something other than the order of storing.
    std::shuffle(runs.begin(), runs.end(), random);
    return runs;
}

class RunSummaries : public StoreTest {
  protected:
    // Reads every stored run in whatever order the engine returns them, since callers only group
    // and sort the result.
    std::vector<RawRun> rawRuns(ResultsStore& store) {
        std::vector<SqlRow> rows;
        std::string error;
        EXPECT_TRUE(store.engine().execute(
            "SELECT run_id, unit, verdict, station, operator, profile, started_at, attempt "
            "FROM runs",
            {}, &rows, nullptr, error))
            << error;
        std::vector<RawRun> runs;
        for (const SqlRow& row : rows) {
            runs.push_back({row[0].text, row[1].text, row[2].text, row[3].text, row[4].text,
                            row[5].text, row[6].text, std::stoi(row[7].text)});
        }
        return runs;
    }

    // Yield worked out from the runs: each unit on the key of its first run ever.
    std::vector<YieldRow> expectedYield(const std::vector<RawRun>& runs, const YieldQuery& query) {
        // Runs without a unit and runs still running are left out, since neither counts towards
        // yield.
        std::map<std::string, std::vector<const RawRun*>> units;
        for (const RawRun& run : runs) {
            if (!run.unit.empty() && run.verdict != "running") {
                units[run.unit].push_back(&run);
            }
        }
        std::map<std::string, YieldRow> rows;
        for (auto& [unit, list] : units) {
            // Orders each unit's runs by start, then attempt, then run id, so the first run is
            // fixed even when starts tie; the store must break ties the same way to agree.
            std::sort(list.begin(), list.end(), [](const RawRun* a, const RawRun* b) {
                return std::tie(a->startedAt, a->attempt, a->runId) <
                       std::tie(b->startedAt, b->attempt, b->runId);
            });
            const RawRun& first = *list.front();
            const std::string day = first.startedAt.substr(0, 10);
            // Only the first run's day is checked against the period, so a unit first tested
            // before since is left out even if it was retested inside the period.
            if ((!query.since.empty() && day < query.since) ||
                (!query.until.empty() && day > query.until)) {
                continue;
            }
            std::string key;
            switch (query.by) {
                case YieldGrouping::Day:
                    key = day;
                    break;
                case YieldGrouping::Week:  // the fixture's Mondays
                    // Maps each day to the latest of the fixture's three Mondays on or before it,
                    // which holds only for the starts randomRuns draws from.
                    key = day < "2026-03-09"   ? "2026-03-02"
                          : day < "2026-03-16" ? "2026-03-09"
                                               : "2026-03-16";
                    break;
                case YieldGrouping::Station:
                    key = first.station;
                    break;
                case YieldGrouping::Operator:
                    key = first.operatorName;
                    break;
                case YieldGrouping::Profile:
                    key = first.profile;
                    break;
            }
            // rows is a map, so expected rows come out sorted by key; the index-by-index
            // comparison needs the store to return its rows in that same order.
            YieldRow& row = rows[key];
            row.key = key;
            ++row.unitsTested;
            // An unnumbered attempt of 0 counts like attempt 1 for first pass.
            row.firstPass += first.verdict == "pass" && first.attempt <= 1;
            row.finalPass += std::any_of(list.begin(), list.end(),
                                         [](const RawRun* run) { return run->verdict == "pass"; });
            // Every run after the first counts as a retest, and the first does too if its attempt
            // is above 1. Example: attempt 2 fail, then attempt 3 pass gives firstPass 0,
            // finalPass 1 and retests 2.
            for (std::size_t i = 0; i < list.size(); ++i) {
                row.retests += i > 0 || list[i]->attempt > 1;
            }
        }
        std::vector<YieldRow> out;
        for (auto& entry : rows) {
            out.push_back(entry.second);
        }
        return out;
    }

    // Failures worked out from the items and runs: every failed item of a run started in the
    // period.
    std::map<std::string, std::int64_t> expectedFailures(ResultsStore& store,
                                                         const std::string& since,
                                                         const std::string& until,
                                                         std::int64_t& failingRuns) {
        std::vector<SqlRow> rows;
        std::string error;
        EXPECT_TRUE(store.engine().execute(
            "SELECT r.started_at, i.kind, i.grp, i.name, i.outcome, i.failed FROM runs r "
            "JOIN items i ON i.run_id = r.run_id",
            {}, &rows, nullptr, error))
            << error;
        std::map<std::string, std::int64_t> counts;
        for (const SqlRow& row : rows) {
            const std::string day = row[0].text.substr(0, 10);
            // Unlike yield, this filters on each run's own start day and keeps runs without a unit
            // and running runs; only items stored with failed as 1 count, so the fixture's met
            // item never does.
            if ((since.empty() || day >= since) && (until.empty() || day <= until) &&
                row[5].text == "1") {
                ++counts[itemLabel(row[1].text, row[2].text, row[3].text, row[4].text)];
            }
        }
        failingRuns = 0;
        for (const RawRun& run : rawRuns(store)) {
            const std::string day = run.startedAt.substr(0, 10);
            // A run counts as failing by its verdict alone, whether or not it has failed items.
            failingRuns += run.verdict == "fail" && (since.empty() || day >= since) &&
                           (until.empty() || day <= until);
        }
        return counts;
    }

    void expectAnswersMatchTheRuns(ResultsStore& store, const std::string& when) {
        SCOPED_TRACE(when);
        const std::vector<RawRun> runs = rawRuns(store);
        // The periods cover all runs, one day, a closed range, ranges open at either end, and a
        // period after every start, which must give no rows.
        const std::vector<std::pair<std::string, std::string>> periods = {
            {"", ""},           {"2026-03-02", "2026-03-02"}, {"2026-03-03", "2026-03-09"},
            {"2026-03-10", ""}, {"", "2026-03-04"},           {"2026-04-01", ""}};
        for (const auto& [since, until] : periods) {
            for (YieldGrouping by :
                 {YieldGrouping::Day, YieldGrouping::Week, YieldGrouping::Station,
                  YieldGrouping::Operator, YieldGrouping::Profile}) {
                const YieldQuery query{since, until, by};
                std::vector<YieldRow> rows;
                std::string error;
                ASSERT_TRUE(store.yield(query, rows, error)) << error;
                const std::vector<YieldRow> expected = expectedYield(runs, query);
                ASSERT_EQ(rows.size(), expected.size())
                    << since << ".." << until << " by " << static_cast<int>(by);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    SCOPED_TRACE(since + ".." + until + " " + expected[i].key);
                    EXPECT_EQ(rows[i].key, expected[i].key);
                    EXPECT_EQ(rows[i].unitsTested, expected[i].unitsTested);
                    EXPECT_EQ(rows[i].firstPass, expected[i].firstPass);
                    EXPECT_EQ(rows[i].finalPass, expected[i].finalPass);
                    EXPECT_EQ(rows[i].retests, expected[i].retests);
                }
            }
            std::int64_t failingRuns = 0;
            const auto counts = expectedFailures(store, since, until, failingRuns);
            FailureReport report;
            std::string error;
            ASSERT_TRUE(store.failures({100, since, until}, report, error)) << error;
            EXPECT_EQ(report.failingRuns, failingRuns) << since << ".." << until;
            std::int64_t failedItems = 0;
            for (const auto& entry : counts) {
                failedItems += entry.second;
            }
            EXPECT_EQ(report.failedItems, failedItems) << since << ".." << until;
            // Rows are matched by label rather than by position, so their order is not checked;
            // equal sizes plus every row being found means both sides hold the same labels.
            ASSERT_EQ(report.rows.size(), counts.size()) << since << ".." << until;
            for (const FailureRow& row : report.rows) {
                const auto found = counts.find(row.item);
                ASSERT_NE(found, counts.end()) << row.item;
                EXPECT_EQ(row.count, found->second) << row.item;
            }
        }
    }
};

TEST_P(RunSummaries, StayExactWhateverOrderAndWayRunsArrive) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    // A fixed seed makes every run of the test draw the same runs.
    std::mt19937 random(20261213);
    const std::vector<RunRecord> runs = randomRuns(random, 240);

    // A third one by one, a third in import batches of 7, then everything again in a batch
    // (all already stored), and the last third one by one with some of it twice.
    std::size_t next = 0;
    for (; next < 80; ++next) {
        ASSERT_EQ(store->store(runs[next]).outcome, StoreOutcome::Stored);
    }
    {
        ImportBatch batch(*store, 7);
        for (; next < 160; ++next) {
            ASSERT_EQ(batch.add(runs[next]).outcome, StoreOutcome::Stored);
        }
        std::string error;
        ASSERT_TRUE(batch.finish(error)) << error;
    }
    expectAnswersMatchTheRuns(*store, "after the first two thirds");
    {
        ImportBatch batch(*store, 50);
        // Every run stored so far is offered again; the AlreadyStored outcomes and the answers
        // that follow check that repeats change neither the runs nor the summaries.
        for (std::size_t i = 0; i < next; ++i) {
            ASSERT_EQ(batch.add(runs[i]).outcome, StoreOutcome::AlreadyStored);
        }
        std::string error;
        ASSERT_TRUE(batch.finish(error)) << error;
    }
    for (; next < runs.size(); ++next) {
        ASSERT_EQ(store->store(runs[next]).outcome, StoreOutcome::Stored);
        if (next % 5 == 0) {
            // Every fifth index re-stores the run 40 places back. The loop starts at 160, so that
            // run is always from index 120 on and already stored; for example, 165 re-stores run
            // 125.
            ASSERT_EQ(store->store(runs[next - 40]).outcome, StoreOutcome::AlreadyStored);
        }
    }
    expectAnswersMatchTheRuns(*store, "after every run");

    // Built from scratch, the summaries give the same answers.
    std::string error;
    // Emptying and rebuilding happen in one write transaction, so empty or half-built summary
    // tables are never committed.
    ASSERT_TRUE(store->engine().begin(TransactionKind::Write, error)) << error;
    for (const char* table : run_summaries::kTables) {
        ASSERT_TRUE(store->engine().execute(std::string("DELETE FROM ") + table, {}, nullptr,
                                            nullptr, error))
            << error;
    }
    // buildFromRuns returns the statements that refill the emptied summary tables from runs and
    // items, in the order they must run.
    for (const std::string& statement : run_summaries::buildFromRuns()) {
        ASSERT_TRUE(store->engine().execute(statement, {}, nullptr, nullptr, error)) << error;
    }
    ASSERT_TRUE(store->engine().commit(error)) << error;
    expectAnswersMatchTheRuns(*store, "after building the summaries from the runs");
}

// Runs the test once for each engine name from storeEngines, with each case named after its
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, RunSummaries, ::testing::ValuesIn(storeEngines()), engineName);

}  // namespace
