// One station storing runs as fast as it can, for the tests that run several at once:
//   zr8_results_store_worker URL STATION COUNT SHARED
// stores COUNT runs of its own ("st<STATION>-<i>") and, spread among them, SHARED runs every
// worker stores ("shared-<i>", the same spooled report forwarded by each station). Prints
// "stored N already N failed N" and the first failure's reason; exit status 0 when none failed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "results/results_store.h"

namespace {

RunRecord makeRun(const std::string& id, const std::string& station, int index) {
    RunRecord record;
    record.runId = id;
    record.formatVersion = 2;
    record.unit = "ZR8-" + id;
    record.attempt = 1;
    record.station = station;
    record.operatorName = "op";
    record.profile = "demo";
    record.toolVersion = "1.0.2";
    record.connection = "COM5";
    char started[32];
    std::snprintf(started, sizeof started, "2026-03-%02dT%02d:%02d:00Z", 1 + index % 28,
                  index / 60 % 24, index % 60);
    record.startedAt = started;
    record.endedAt = started;
    record.verdict = index % 5 == 0 ? "fail" : "pass";
    for (int i = 0; i < 3; ++i) {
        RunItem item;
        item.kind = "value";
        item.group = "Single - Panel " + std::to_string(i);
        item.name = "up";
        item.required = true;
        item.failed = index % 5 == 0 && i == 0;
        item.seen = !item.failed;
        item.outcome = item.failed ? "missing" : "pass";
        record.items.push_back(item);
    }
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zr8_results_store_worker URL STATION COUNT SHARED\n");
        return 2;
    }
    const std::string url = argv[1];
    const std::string station = argv[2];
    const int count = std::atoi(argv[3]);
    const int shared = std::atoi(argv[4]);
    std::string error;
    auto store = openResultsStore(url, error);
    if (!store) {
        std::printf("stored 0 already 0 failed %d\n", count + shared);
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int stored = 0;
    int already = 0;
    int failed = 0;
    std::string firstError;
    auto tally = [&](const StoreResult& result) {
        if (result.outcome == StoreOutcome::Stored) {
            ++stored;
        } else if (result.outcome == StoreOutcome::AlreadyStored) {
            ++already;
        } else {
            ++failed;
            if (firstError.empty()) {
                firstError = result.error;
            }
        }
    };
    const int every = shared > 0 ? count / shared : count + 1;
    int nextShared = 0;
    for (int i = 0; i < count; ++i) {
        tally(store->store(makeRun("st" + station + "-" + std::to_string(i), station, i)));
        if (every > 0 && i % every == 0 && nextShared < shared) {
            tally(store->store(makeRun("shared-" + std::to_string(nextShared), "any", nextShared)));
            ++nextShared;
        }
    }
    for (; nextShared < shared; ++nextShared) {
        tally(store->store(makeRun("shared-" + std::to_string(nextShared), "any", nextShared)));
    }
    std::printf("stored %d already %d failed %d\n", stored, already, failed);
    if (!firstError.empty()) {
        std::fprintf(stderr, "%s\n", firstError.c_str());
    }
    return failed == 0 ? 0 : 1;
}
