// The browser test's helper over a real store:
//   fill STORE            stores the fixture's runs (units with retests, failures, hostile text)
//   dashboard STORE ARGS  zr8-results dashboard's command over STORE
//   answers STORE         the store's own answers (yield by day and by station, failures) as
//                         JSON, for the test to hold the page's numbers against
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "results/dashboard/dashboard_command.h"
#include "results/results_store.h"
#include "tests/results/dashboard/dashboard_fixture.h"
#include "text/user_text.h"

namespace {

// Builds a JSON array with one object per row. The key goes through userJsonString because fixture
// names carry quotes and markup.
std::string yieldJson(const std::vector<YieldRow>& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += std::string(i ? "," : "") + "{\"key\":" + userJsonString(rows[i].key) +
               ",\"units\":" + std::to_string(rows[i].unitsTested) +
               ",\"firstPass\":" + std::to_string(rows[i].firstPass) +
               ",\"finalPass\":" + std::to_string(rows[i].finalPass) +
               ",\"retests\":" + std::to_string(rows[i].retests) + "}";
    }
    return out + "]";
}

int answers(ResultsStore& store) {
    std::vector<YieldRow> days;
    std::vector<YieldRow> stations;
    FailureReport failures;
    std::string error;
    // All three queries have no period, so they cover the whole store. The first that fails prints
    // its error and gives status 2.
    if (!store.yield({"", "", YieldGrouping::Day}, days, error) ||
        !store.yield({"", "", YieldGrouping::Station}, stations, error) ||
        !store.failures(FailureQuery(), failures, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::string out = "{\"days\":" + yieldJson(days) + ",\"stations\":" + yieldJson(stations) +
                      ",\"failingRuns\":" + std::to_string(failures.failingRuns) +
                      ",\"failures\":[";
    for (std::size_t i = 0; i < failures.rows.size(); ++i) {
        // %.17g writes each share with enough digits to read back the same double, so the test can
        // compare the shares exactly.
        char shares[96];
        std::snprintf(shares, sizeof shares, ",\"share\":%.17g,\"cumulativeShare\":%.17g}",
                      failures.rows[i].share, failures.rows[i].cumulativeShare);
        out += std::string(i ? "," : "") + "{\"item\":" + userJsonString(failures.rows[i].item) +
               ",\"count\":" + std::to_string(failures.rows[i].count) + shares;
    }
    // The failures array and the outer object are closed here.
    std::printf("%s]}\n", out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s fill|dashboard|answers STORE [ARGS]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    const std::string url = argv[2];
    // The dashboard command gets every argument after STORE and opens the store itself.
    if (command == "dashboard") {
        return runDashboardCommand(url, std::vector<std::string>(argv + 3, argv + argc), stdout,
                                   stderr);
    }
    std::string error;
    std::unique_ptr<ResultsStore> store = openResultsStore(url, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (command == "answers") {
        return answers(*store);
    }
    // Any command other than dashboard or answers fills the store. Only a Failed outcome stops it;
    // every other outcome goes on.
    for (const RunRecord& record : dashboardFixtureRuns()) {
        const StoreResult result = store->store(record);
        if (result.outcome == StoreOutcome::Failed) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 2;
        }
    }
    return 0;
}
