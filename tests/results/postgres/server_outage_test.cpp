// The server stopped while a station holds its connection, and started again: storing fails
// with the reason while it is down (the station spools), then the same store lands the run
// exactly once. A server of the case's own, so the other cases' server stays up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "results/results_store.h"

namespace {

RunRecord runNamed(const std::string& id) {
    RunRecord record;
    record.runId = id;
    record.formatVersion = 2;
    record.unit = "ZR8-1001";
    record.attempt = 1;
    record.station = "S1";
    record.startedAt = "2026-03-02T08:00:00Z";
    record.endedAt = "2026-03-02T08:10:00Z";
    record.verdict = "pass";
    return record;
}

class ServerOutage : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zr8-outage.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        state_ = folder;
        ASSERT_TRUE(server("start"));
        std::ifstream file(state_ + "/url");
        ASSERT_TRUE(std::getline(file, url_));
    }
    void TearDown() override {
        server("stop");
        std::error_code ignored;
        std::filesystem::remove_all(state_, ignored);
    }

    bool server(const std::string& command) {
        const std::string line =
            std::string("'") + ZR8_PG_SERVER + "' " + command + " '" + state_ + "'";
        return std::system(line.c_str()) == 0;
    }

    std::string state_;
    std::string url_;
};

TEST_F(ServerOutage, RunLandsOnceAfterTheServerIsBack) {
    std::string error;
    auto store = openResultsStore(url_, error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_EQ(store->store(runNamed("before")).outcome, StoreOutcome::Stored);

    ASSERT_TRUE(server("halt"));
    StoreResult down = store->store(runNamed("during"));
    EXPECT_EQ(down.outcome, StoreOutcome::Failed);
    EXPECT_NE(down.error.find("results store " + url_ + ": "), std::string::npos) << down.error;

    // A station opening the store while the server is down is told why, without a long wait.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(openResultsStore(url_, error), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_NE(error.find("results store " + url_ + ": "), std::string::npos) << error;

    ASSERT_TRUE(server("resume"));
    StoreResult back = store->store(runNamed("during"));
    EXPECT_EQ(back.outcome, StoreOutcome::Stored) << back.error;
    EXPECT_EQ(store->store(runNamed("during")).outcome, StoreOutcome::AlreadyStored);

    auto reader = openResultsStore(url_, error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<HistoryRow> rows;
    ASSERT_TRUE(reader->history("ZR8-1001", rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].runId, "before");
    EXPECT_EQ(rows[1].runId, "during");
}

}  // namespace
