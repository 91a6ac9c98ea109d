// A results store for a test, on each engine the run can reach: SQLite in a new file of its
// own, and PostgreSQL when ZR8_TEST_POSTGRES_URL names a server (its tables are dropped first,
// so every test starts from an empty store).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/results_store.h"

class ScratchDatabase;

class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The URL of an empty store on this test's engine (made once per test).
    const std::string& url() const { return url_; }
    std::unique_ptr<ResultsStore> open();
    // One number a query gives ("SELECT COUNT(*) FROM runs").
    std::int64_t count(ResultsStore& store, const std::string& sql);

  private:
    std::string url_;
    std::string folder_;
    // PostgreSQL: the case's own database on the tests' server (the cases run side by side).
    std::shared_ptr<ScratchDatabase> database_;
};

// "sqlite" always, "postgres" too (it skips with its reason when no server is named).
std::vector<std::string> storeEngines();
std::string engineName(const ::testing::TestParamInfo<std::string>& info);

// A finished run with the fields the queries read; the rest stays at its defaults.
RunRecord fixtureRun(const std::string& id, const std::string& unit, int attempt,
                     const std::string& station, const std::string& operatorName,
                     const std::string& startedAt, bool passed,
                     const std::vector<RunItem>& failedItems = {});
RunItem failedValue(const std::string& group, const std::string& value);
