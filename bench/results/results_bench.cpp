// The results store's figures on both engines in one run: importing reports (read, checked,
// stored in batches of 500 per transaction, as `zr8-results import` does), and `yield --by day` and
// `failures` over a large store, with the plans the engines chose.
//
//   zr8-results-bench --postgres URL [--reports N] [--runs N] [--items N] [--repeat N]
//                     [--folder DIR] [--engines sqlite|postgresql|both]
//                     [--failed-items-only yes]
//
// The large store is filled by the engines themselves (generate_series, a recursive CTE): its
// runs are 30 s apart from 2026-01-01, half of them retests, one in ten failing one item; then
// the summaries the queries read are built from them as an upgrade builds them.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "results/import_batch.h"
#include "results/query_sql.h"
#include "results/report_feed.h"
#include "results/report_record.h"
#include "results/results_store.h"
#include "results/run_summaries.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock, which never runs backwards when the system clock is set, so a
// duration cannot come out negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time this program spent so far, every thread's, user and system: on a busy
// machine a figure waits for the processor, and this says how much of the time it had it.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval holds whole seconds plus microseconds; for example, 2 s and 500000 us give 2.5 s.
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Filled by main from "--name value" pairs; each default is what a run without that option uses.
struct Options {
    std::string postgres;
    std::string folder = "/tmp";
    long reports = 5000;
    long runs = 100000;
    int items = 112;
    int repeat = 7;
    std::string engines = "both";  // "sqlite", "postgresql" or "both"
    // The large store without the items that were met: only the failed ones, which are all the
    // summaries count. Fills ten times as many runs in the time, for the queries' figures.
    bool failedItemsOnly = false;
};

// A format-2 report of one run with its coverage items, as the monitor writes it.
std::string reportText(long index, int items) {
    // Two 16-digit hex fields plus the terminator fill the 33 bytes; both parts grow with index,
    // so every report gets its own runId.
    char id[33];
    std::snprintf(id, sizeof id, "%016lx%016lx", 0x5a5238b000000000L + index, index * 7919L);
    char started[32];
    // Cycles through the minutes of 28 days (40320). For example, index 1500 gives minute 1500:
    // day 1 + 1500/1440 = 2, hour 25 % 24 = 1, minute 0.
    const long minute = index % (60 * 24 * 28);
    std::snprintf(started, sizeof started, "2026-02-%02ldT%02ld:%02ld:00Z", 1 + minute / 1440,
                  minute / 60 % 24, minute % 60);
    // One report in ten fails, those whose index is a multiple of 10. A failing report misses
    // exactly one item, slot index % items, so seenCount is items - 1. Odd indexes are retests
    // with attempt 2, and index / 2 gives consecutive pairs the same unit.
    const bool passed = index % 10 != 0;
    std::ostringstream out;
    out << R"({"formatVersion":2,"runId":")" << id << R"(","startedAt":")" << started
        << R"(","seconds":600.000,"connection":"COM5","mainboard":"17A-3-5","passed":)"
        << (passed ? "true" : "false") << R"(,"problems":[],"toolVersion":"1.0.2","endedAt":")"
        << started << R"(","unit":"ZR8-)" << index / 2 << R"(","operator":"op )" << index % 7
        << R"(","station":"Bench )" << index % 8 << R"(","attempt":)" << 1 + index % 2
        << R"(,"retest":)" << (index % 2 ? "true" : "false")
        << R"(,"modules":[],"coverage":{"run":true,"requiredCount":)" << items << R"(,"seenCount":)"
        << items - (passed ? 0 : 1) << R"(,"items":[)";
    for (int i = 0; i < items; ++i) {
        // For example, index 230 with 112 items: the report fails and slot 230 % 112 = 6 is the
        // one item marked unseen, with a null first time and a fail outcome.
        const bool seen = passed || i != index % items;
        out << (i ? "," : "") << R"({"slot":)" << i << R"(,"module":18,"groupBox":"Panel )" << i / 8
            << R"(","label":"SWITCH )" << i << R"(","value":"up","required":true,)"
            << R"("seen":)" << (seen ? "true" : "false") << R"(,"firstSeenSeconds":)"
            << (seen ? "1.250" : "null") << R"(,"outcome":")" << (seen ? "pass" : "fail")
            << R"("})";
    }
    // Closes the items array and the coverage object, then adds an empty output test and a link
    // section, ending the report with a newline.
    out << R"(]},"outputTest":[],"link":{"adapter":null,"events":[],)"
        << R"("health":{"bytes":12000,"records":4000,"dropped":0,"cutOff":0,"bytesPerSecond":20.0}}})"
        << "\n";
    return out.str();
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Imports every report of the folder into the store as zr8-results import does: read and
// checked on the feed's thread, stored on this one.
bool importFolder(ResultsStore& store, const std::string& folder, long& stored) {
    stored = 0;
    ImportBatch batch(store);
    ReportFeed feed({folder});
    FedReport report;
    while (feed.next(report)) {
        // Every other kind of feed entry counts as a failure here, not a skip: the benchmark
        // writes only run reports, so anything else means the figures would be wrong.
        if (report.kind != FedReport::Kind::Report || report.reading != ReportReading::Run) {
            std::fprintf(stderr, "%s: %s\n", report.path.c_str(), report.reason.c_str());
            return false;
        }
        StoreResult result = batch.add(report.record);
        if (result.outcome == StoreOutcome::Failed) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return false;
        }
    }
    std::string error;
    // finish stores the last, partly filled batch; without it the reports after the last full
    // batch would not be counted.
    if (!batch.finish(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // The count comes from the batch, so it is what was really stored, not how many reports were
    // fed.
    stored = static_cast<long>(batch.stored());
    return true;
}

// The import's second half alone: records already read, stored in batches as the import stores
// them, so what storing costs is seen apart from reading.
bool storeAlone(const std::string& name, const std::string& url,
                const std::vector<RunRecord>& records) {
    std::string error;
    auto store = openResultsStore(url, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // The clock starts after the store is opened, so creating or connecting to it is not part of
    // the figure.
    const auto start = Clock::now();
    const double processorBefore = processorSeconds();
    ImportBatch batch(*store);
    for (const RunRecord& record : records) {
        const StoreResult result = batch.add(record);
        if (result.outcome == StoreOutcome::Failed) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return false;
        }
    }
    if (!batch.finish(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const double seconds = secondsSince(start);
    const double processor = processorSeconds() - processorBefore;
    std::printf(
        "%-10s store alone %7lld records in %6.2f s: %7.0f reports/s "
        "(processor time %.2f s, %.3f ms a report)\n",
        name.c_str(), static_cast<long long>(batch.stored()), seconds,
        static_cast<double>(batch.stored()) / seconds, processor,
        records.empty() ? 0.0 : 1000.0 * processor / static_cast<double>(records.size()));
    return true;
}

// Runs one statement with no parameters and no result rows; on failure it prints the engine's
// message itself.
bool run(ResultsStore& store, const std::string& sql) {
    std::string error;
    if (!store.engine().execute(sql, {}, nullptr, nullptr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// Fills an empty store with runs of items each, inside the engine.
bool fill(ResultsStore& store, long runs, int items, bool failedItemsOnly) {
    // Both dialects build the same two INSERT ... SELECT statements, which list values in the
    // column order of runs and items. PostgreSQL counts with generate_series, and SQLite counts
    // with a recursive CTE.
    const bool pg = store.engine().dialect() == SqlDialect::Postgres;
    const std::string n = std::to_string(runs);
    const std::string k = std::to_string(items);
    std::string error;
    if (!store.engine().begin(TransactionKind::Write, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::string runsSql, itemsSql;
    if (pg) {
        runsSql =
            "INSERT INTO runs SELECT 'b' || g, 'U' || (g / 2), 1 + g % 2, g % 2, 'op ' || (g % 7), "
            "'Bench ' || (g % 8), 'demo', '1.0.2', 'COM5', '', '', '', "
            "to_char(timestamp '2026-01-01' + g * interval '30 seconds', "
            "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') AS t, '', 600, "
            "CASE WHEN g % 10 = 0 THEN 'fail' ELSE 'pass' END, '[]', 12000, 4000, 0, 0, 2 "
            "FROM generate_series(0, " +
            n + " - 1) g";
        // One row per run and item: n runs times k items. Slots below 8 are 'module', slots from k
        // - 8 on are 'output', and the rest are 'value'. In a failing run g (g % 10 = 0), slot (g
        // / 10) % k is unseen and fails. For example, g = 30 with k = 112 fails slot 3.
        itemsSql =
            "INSERT INTO items SELECT 'b' || g, i, CASE WHEN i < 8 THEN 'module' WHEN i < " + k +
            " - 8 THEN 'value' ELSE 'output' END, 'Panel ' || (i / 8), i, 'SWITCH ' || i, 1, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 0 ELSE 1 END, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 'fail' ELSE 'pass' END, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 1 ELSE 0 END, 1.25 "
            "FROM generate_series(0, " +
            n + " - 1) g, generate_series(0, " + k + " - 1) i";
        // Cuts the statement at its last "FROM " and gives it a new source with one row per
        // failing run, whose i is its failed slot. Every CASE then takes its failing branch, and
        // only the failed items are stored.
        if (failedItemsOnly) {
            itemsSql = itemsSql.substr(0, itemsSql.rfind("FROM ")) + "FROM (SELECT g, (g / 10) % " +
                       k + " AS i FROM generate_series(0, " + n + " - 1) g WHERE g % 10 = 0) f";
        }
    } else {
        runsSql = "WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g + 1 FROM s WHERE g + 1 < " +
                  n +
                  ") INSERT INTO runs SELECT 'b' || g, 'U' || (g / 2), 1 + g % 2, g % 2, "
                  "'op ' || (g % 7), 'Bench ' || (g % 8), 'demo', '1.0.2', 'COM5', '', '', '', "
                  "strftime('%Y-%m-%dT%H:%M:%SZ', 1767225600 + g * 30, 'unixepoch'), '', 600, "
                  "CASE WHEN g % 10 = 0 THEN 'fail' ELSE 'pass' END, '[]', 12000, 4000, 0, 0, 2 "
                  "FROM s";
        itemsSql =
            "WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g + 1 FROM s WHERE g + 1 < " + n +
            "), t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i + 1 < " + k +
            ") INSERT INTO items SELECT 'b' || g, i, CASE WHEN i < 8 THEN 'module' WHEN i < " + k +
            " - 8 THEN 'value' ELSE 'output' END, 'Panel ' || (i / 8), i, 'SWITCH ' || i, 1, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 0 ELSE 1 END, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 'fail' ELSE 'pass' END, "
            "CASE WHEN g % 10 = 0 AND i = (g / 10) % " +
            k +
            " THEN 1 ELSE 0 END, 1.25 "
            "FROM s, t";
        // The WITH prefix is kept, so s is still defined for the new source. The last "FROM " is
        // the final "FROM s, t", not the ones inside the CTEs.
        if (failedItemsOnly) {
            itemsSql = itemsSql.substr(0, itemsSql.rfind("FROM ")) + "FROM (SELECT g, (g / 10) % " +
                       k + " AS i FROM s WHERE g % 10 = 0)";
        }
    }
    // Both inserts share the one write transaction, so a failure in either one rolls back both and
    // leaves the store empty.
    if (!run(store, runsSql) || !run(store, itemsSql) || !store.engine().commit(error)) {
        store.engine().rollback();
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// The summaries the queries read, built from the filled runs as the upgrade of an older store
// builds them.
bool buildSummaries(ResultsStore& store) {
    const bool pg = store.engine().dialect() == SqlDialect::Postgres;
    std::string error;
    if (!store.engine().begin(TransactionKind::Write, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    bool ok = true;
    // Each summary table is emptied first, so the rebuild does not add to rows that are already
    // there. ok short-circuits, so no statement runs after the first one that fails.
    for (const char* table : run_summaries::kTables) {
        ok = ok && run(store, std::string("DELETE FROM ") + table);
    }
    for (const std::string& statement : run_summaries::buildFromRuns()) {
        ok = ok && run(store, statement);
    }
    if (!ok || !store.engine().commit(error)) {
        store.engine().rollback();
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // The state autovacuum keeps a server's store in: statistics, and the visibility map that
    // lets PostgreSQL answer from an index alone.
    return run(store, pg ? "VACUUM ANALYZE" : "ANALYZE");
}

// Milliseconds. All zero when a query failed.
struct Timing {
    double best = 0, median = 0, worst = 0;
};

template <typename Query>
Timing timeQuery(int repeat, Query query) {
    // Precondition: repeat is at least 1, or front() and back() would read an empty vector; main
    // ensures this.
    std::vector<double> ms;
    for (int i = 0; i < repeat; ++i) {
        auto start = Clock::now();
        if (!query()) {
            return {};
        }
        ms.push_back(secondsSince(start) * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    // The median is the element at size / 2 after sorting. With 7 runs that is the fourth fastest;
    // with an even count it is the upper of the two middle values.
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void printPlan(ResultsStore& store, const std::string& title, const std::string& sql,
               const std::vector<SqlValue>& params) {
    // The query text is prefixed with the engine's explain statement and given the same
    // parameters, so the plan shown is the plan of the query that was timed. A failure prints a
    // line and does not stop the benchmark.
    const bool pg = store.engine().dialect() == SqlDialect::Postgres;
    std::vector<SqlRow> rows;
    std::string error;
    if (!store.engine().execute((pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql, params, &rows,
                                nullptr, error)) {
        std::printf("  %s: no plan: %s\n", title.c_str(), error.c_str());
        return;
    }
    std::printf("  plan of %s:\n", title.c_str());
    for (const SqlRow& row : rows) {
        // PostgreSQL: one text column; SQLite: id, parent, unused, detail.
        std::printf("    %s\n", row.empty() ? "" : row.back().text.c_str());
    }
}

// In order: import the folder into importUrl and close that store, run beforeLarge, then open
// largeUrl and fill it, build its summaries, time both queries and print their plans. The return
// is false at the first step that fails.
bool benchEngine(const std::string& name, const std::string& importUrl, const std::string& largeUrl,
                 const std::function<bool()>& beforeLarge, const std::string& reports,
                 const Options& options) {
    std::string error;
    auto importStore = openResultsStore(importUrl, error);
    if (!importStore) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    long stored = 0;
    auto start = Clock::now();
    const double processorBefore = processorSeconds();
    if (!importFolder(*importStore, reports, stored)) {
        return false;
    }
    const double importSeconds = secondsSince(start);
    std::printf(
        "%-10s import      %7ld reports of %d items in %6.2f s: %7.0f reports/s "
        "(this program's processor time %.2f s)\n",
        name.c_str(), stored, options.items, importSeconds, stored / importSeconds,
        processorSeconds() - processorBefore);
    // Closed before beforeLarge runs, so the import's connection is gone when PostgreSQL's tables
    // are dropped under the same URL.
    importStore.reset();
    if (!beforeLarge()) {
        return false;
    }

    auto store = openResultsStore(largeUrl, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    start = Clock::now();
    if (!fill(*store, options.runs, options.items, options.failedItemsOnly)) {
        return false;
    }
    std::printf("%-10s fill        %7ld runs of %d items%s in %6.1f s (not a goal)\n", name.c_str(),
                options.runs, options.items,
                options.failedItemsOnly ? " (only the failed ones stored)" : "",
                secondsSince(start));
    start = Clock::now();
    if (!buildSummaries(*store)) {
        return false;
    }
    std::printf("%-10s summaries   built from %ld runs in %6.1f s (as an upgrade does)\n",
                name.c_str(), options.runs, secondsSince(start));

    std::vector<YieldRow> yieldRows;
    // Each query runs options.repeat times against the same large store. The result vectors are
    // refilled on each run, so the counts printed are from the last run.
    Timing yieldTime = timeQuery(options.repeat, [&] {
        return store->yield(YieldQuery{"", "", YieldGrouping::Day}, yieldRows, error);
    });
    FailureReport failures;
    Timing failureTime = timeQuery(options.repeat, [&] {
        return store->failures(FailureQuery{10, "", ""}, failures, error);
    });
    // timeQuery reports a failure only as zeros, so the failure shows here through error having
    // been set.
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::printf(
        "%-10s yield --by day  %4zu days   best %7.1f ms  median %7.1f ms  worst %7.1f ms\n",
        name.c_str(), yieldRows.size(), yieldTime.best, yieldTime.median, yieldTime.worst);
    std::printf(
        "%-10s failures --top 10 of %ld    best %7.1f ms  median %7.1f ms  worst %7.1f ms\n",
        name.c_str(), static_cast<long>(failures.failedItems), failureTime.best, failureTime.median,
        failureTime.worst);
    // An empty lower bound and "9999" as the upper bound: the widest text period, which the plans
    // are shown for.
    const std::vector<SqlValue> period = {SqlValue::of(std::string()),
                                          SqlValue::of(std::string("9999"))};
    printPlan(*store, "yield --by day",
              query_sql::yield(YieldGrouping::Day, store->engine().dialect()), period);
    printPlan(*store, "failures (totals)", query_sql::kFailureTotals, period);
    std::vector<SqlValue> top = period;
    // The top query takes a third parameter, the number of items to list, matching the timed --top
    // 10.
    top.push_back(SqlValue::of(std::int64_t{10}));
    printPlan(*store, "failures (top)", query_sql::kFailureTop, top);
    return true;
}

// Uses a bare engine, not a store, so the tables can be dropped without opening them. IF EXISTS
// lets a first run on an empty database succeed.
bool dropPostgresTables(const std::string& url) {
    std::string error;
    auto engine = openPostgresEngine(url, error);
    if (!engine) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    for (const char* table : {"items", "link_events", "runs", "schema_info", "unit_summary",
                              "yield_rollup", "failure_rollup", "failure_days"}) {
        if (!engine->execute(std::string("DROP TABLE IF EXISTS ") + table, {}, nullptr, nullptr,
                             error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit status: 2 for bad arguments, 1 for a failure in any stage, 0 when every chosen engine
// finished.
int main(int argc, char** argv) {
    // Each figure as soon as it is known: the large store takes minutes to fill.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    // Arguments are taken in pairs, so a lone last argument is ignored. A number that does not
    // parse becomes 0 through atol or atoi.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--postgres") {
            options.postgres = value;
        } else if (name == "--reports") {
            options.reports = std::atol(value.c_str());
        } else if (name == "--runs") {
            options.runs = std::atol(value.c_str());
        } else if (name == "--items") {
            options.items = std::atoi(value.c_str());
        } else if (name == "--repeat") {
            // At least 1 because timeQuery needs one timing.
            options.repeat = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--engines") {
            options.engines = value;
        } else if (name == "--folder") {
            options.folder = value;
        } else if (name == "--failed-items-only") {
            options.failedItemsOnly = value == "yes";
        } else {
            std::fprintf(stderr, "zr8-results-bench: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    // --postgres is required even with --engines sqlite.
    if (options.postgres.empty()) {
        std::fprintf(stderr,
                     "usage: zr8-results-bench --postgres URL [--reports N] [--runs N] "
                     "[--items N] [--repeat N] [--folder DIR]\n");
        return 2;
    }

    std::string work = options.folder + "/zr8-results-bench.XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer, so work names the created folder
    // afterwards.
    if (!mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string reports = work + "/reports";
    std::filesystem::create_directory(reports);
    auto start = Clock::now();
    // One file per report, run-0.json and so on, each written and closed before the next.
    for (long i = 0; i < options.reports; ++i) {
        std::ofstream(reports + "/run-" + std::to_string(i) + ".json")
            << reportText(i, options.items);
    }
    std::printf("%ld reports of %d items written in %.1f s\n", options.reports, options.items,
                secondsSince(start));
    // The import's first half alone (read each file, check it, make its record): what the
    // engines' figures below spend beyond storing.
    start = Clock::now();
    const double processorBefore = processorSeconds();
    long read = 0;
    std::vector<RunRecord> records;
    // Directory order is not defined, so the records come in any order. A file that does not read
    // as a run is skipped here, where importFolder would stop.
    for (const auto& entry : std::filesystem::directory_iterator(reports)) {
        RunRecord record;
        std::string reason;
        if (readReportRecord(readFile(entry.path().string()), record, reason) ==
            ReportReading::Run) {
            ++read;
            records.push_back(std::move(record));
        }
    }
    const double readSeconds = secondsSince(start);
    std::printf(
        "%-10s read+check  %7ld reports in %6.2f s: %7.0f reports/s "
        "(processor time %.2f s)\n",
        "(no store)", read, readSeconds, read / readSeconds, processorSeconds() - processorBefore);

    // The sqlite store-alone figure is skipped only when just postgresql was asked for.
    bool ok =
        options.engines == "postgresql" || storeAlone("sqlite", work + "/store-alone.db", records);
    // The records are needed only by storeAlone; freeing them keeps their memory out of the later
    // figures.
    records.clear();
    records.shrink_to_fit();
    // For SQLite the large store is a separate file, so nothing has to be cleared before it.
    ok = ok &&
         (options.engines == "postgresql" || benchEngine(
                                                 "sqlite", work + "/import.db", work + "/large.db",
                                                 [] { return true; }, reports, options));
    // PostgreSQL: the import into empty tables first, then the large store in their place.
    const std::string& pg = options.postgres;
    // The tables are dropped first so the import starts into empty ones, and beforeLarge drops
    // them again before the large store takes their place. A failed SQLite stage skips PostgreSQL
    // through ok.
    ok = ok && (options.engines == "sqlite" || dropPostgresTables(pg)) &&
         (options.engines == "sqlite" ||
          benchEngine(
              "postgresql", pg, pg, [&] { return dropPostgresTables(pg); }, reports, options));
    // The error_code form never throws, so a cleanup failure leaves the exit status as the figures
    // set it. The PostgreSQL tables are left in place.
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return ok ? 0 : 1;
}
