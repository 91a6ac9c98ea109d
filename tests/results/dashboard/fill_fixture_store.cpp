// Stores the dashboard fixture's runs into the store a URL names, with the store's own API: the
// browser test's store, read back by zr8-results.
#include <cstdio>
#include <memory>
#include <string>

#include "results/results_store.h"
#include "tests/results/dashboard/dashboard_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STORE\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    std::string error;
    std::unique_ptr<ResultsStore> store = openResultsStore(url, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    for (const RunRecord& record : dashboardFixtureRuns()) {
        const StoreResult result = store->store(record);
        if (result.outcome == StoreOutcome::Failed) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 2;
        }
    }
    return 0;
}
