// A run with many rows: its items and link events go in with a few statements of many rows
// each, within the engine's parameter limit, and every field comes back as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "forwarding_engine.h"
#include "store_fixture.h"

namespace {

// An engine that admits few parameters per statement, passing everything on to a real one, and
// the most parameters a statement was given.
class NarrowEngine : public ForwardingEngine {
  public:
    NarrowEngine(std::unique_ptr<SqlEngine> engine, std::size_t limit)
        : ForwardingEngine(std::move(engine)), limit_(limit) {}

    bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) override {
        mostParams = std::max(mostParams, params.size());
        // The run's own rows; the summaries kept beside them are counted apart.
        for (const char* table : {"runs ", "items ", "link_events "}) {
            if (sql.rfind(std::string("INSERT INTO ") + table, 0) == 0) {
                ++statements;
            }
        }
        return ForwardingEngine::execute(sql, params, rows, changed, error);
    }
    std::size_t parameterLimit() const override { return limit_; }

    std::size_t mostParams = 0;
    int statements = 0;  // INSERTs of the run, its items and its link events

  private:
    std::size_t limit_;
};

// items items and events link events whose every field differs from its neighbours', with
// text a statement built by pasting would trip over, and first-seen times present and absent.
RunRecord runWithRows(int items, int events) {
    RunRecord run = fixtureRun("c0ffee00c0ffee00c0ffee00c0ffee00", "ZR8-2000", 2, "Bench 4",
                               "Zo\xc3\xab", "2026-12-08T09:10:11Z", false);
    run.items.clear();
    static const char* const kinds[] = {"module", "value", "output"};
    for (int i = 0; i < items; ++i) {
        RunItem item;
        item.kind = kinds[i % 3];
        item.group = "Panel " + std::to_string(i / 8) + " / O'Hare $" + std::to_string(i);
        item.slot = i * 3 - 7;
        item.name = "SWITCH \"" + std::to_string(i) + "\"\t\xe2\x82\xac";
        item.required = i % 2 == 0;
        item.seen = i % 3 != 0;
        item.outcome = item.seen ? "pass" : "missing";
        item.failed = item.required && !item.seen;
        item.hasFirstSeen = i % 5 != 0;
        item.firstSeenSeconds = 0.1 * i + 1e-9;
        run.items.push_back(item);
    }
    for (int i = 0; i < events; ++i) {
        run.linkEvents.push_back(
            {i, 0.3 * i, i % 2 ? "restored" : "lost", i % 4 ? "" : "cable '" + std::to_string(i)});
    }
    return run;
}

std::vector<SqlRow> select(ResultsStore& store, const std::string& sql) {
    std::vector<SqlRow> rows;
    std::string error;
    EXPECT_TRUE(store.engine().execute(sql, {}, &rows, nullptr, error)) << error;
    return rows;
}

double number(const SqlField& field) {
    return std::strtod(field.text.c_str(), nullptr);
}

void expectRowsStored(ResultsStore& store, const RunRecord& run) {
    const std::vector<SqlRow> items =
        select(store,
               "SELECT run_id, seq, kind, grp, slot, name, required, seen, outcome, failed, "
               "first_seen_s FROM items ORDER BY seq");
    ASSERT_EQ(items.size(), run.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SqlRow& row = items[i];
        const RunItem& item = run.items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(row[0].text, run.runId);
        EXPECT_EQ(row[1].text, std::to_string(i));
        EXPECT_EQ(row[2].text, item.kind);
        EXPECT_EQ(row[3].text, item.group);
        EXPECT_EQ(row[4].text, std::to_string(item.slot));
        EXPECT_EQ(row[5].text, item.name);
        EXPECT_EQ(row[6].text, item.required ? "1" : "0");
        EXPECT_EQ(row[7].text, item.seen ? "1" : "0");
        EXPECT_EQ(row[8].text, item.outcome);
        EXPECT_EQ(row[9].text, item.failed ? "1" : "0");
        EXPECT_EQ(row[10].null, !item.hasFirstSeen);
        if (item.hasFirstSeen) {
            EXPECT_EQ(number(row[10]), item.firstSeenSeconds);
        }
    }
    const std::vector<SqlRow> events =
        select(store, "SELECT run_id, seq, at, kind, detail FROM link_events ORDER BY seq");
    ASSERT_EQ(events.size(), run.linkEvents.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunLinkEvent& event = run.linkEvents[i];
        SCOPED_TRACE("link event " + std::to_string(i));
        EXPECT_EQ(events[i][0].text, run.runId);
        EXPECT_EQ(events[i][1].text, std::to_string(event.seq));
        EXPECT_EQ(number(events[i][2]), event.at);
        EXPECT_EQ(events[i][3].text, event.kind);
        EXPECT_EQ(events[i][4].text, event.detail);
    }
}

using StoreManyRows = StoreTest;

// 300 items take statements of 128, 128, 32, 8 and 4 rows; 70 link events 64, 4 and 2.
TEST_P(StoreManyRows, EveryFieldOfEveryRowComesBack) {
    std::unique_ptr<ResultsStore> store = open();
    ASSERT_NE(store, nullptr);
    const RunRecord run = runWithRows(300, 70);
    ASSERT_EQ(store->store(run).outcome, StoreOutcome::Stored);
    expectRowsStored(*store, run);
}

TEST_P(StoreManyRows, StatementsStayWithinTheEnginesParameterLimit) {
    std::string error;
    std::unique_ptr<SqlEngine> engine = GetParam() == "sqlite"
                                            ? openSqliteEngine(url(), url(), error)
                                            : openPostgresEngine(url(), error);
    ASSERT_NE(engine, nullptr) << error;
    // Two item rows (11 values each) or four link events (5 each) fit; a third item does not.
    auto narrow = std::make_unique<NarrowEngine>(std::move(engine), 29);
    NarrowEngine& seen = *narrow;
    ResultsStore store(std::move(narrow));
    ASSERT_TRUE(store.prepare(error)) << error;
    const RunRecord run = runWithRows(9, 7);
    seen.statements = 0;
    ASSERT_EQ(store.store(run).outcome, StoreOutcome::Stored);
    // The run's row caps the parameters at its 22; rows: 2+2+2+2+1 items, 4+2+1 events.
    EXPECT_LE(seen.mostParams, 29u);
    EXPECT_EQ(seen.statements, 1 + 5 + 3);
    expectRowsStored(store, run);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreManyRows, ::testing::ValuesIn(storeEngines()), engineName);

}  // namespace
