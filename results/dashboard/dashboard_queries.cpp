#include "results/dashboard/dashboard_queries.h"

#include <cstdint>
#include <utility>

#include "results/run_text.h"

namespace {

// Uses the index on started_at; the run id breaks ties so that the order is the same on every
// engine.
constexpr const char* kLastFailingRuns =
    "SELECT run_id, unit, started_at, station FROM runs WHERE verdict = 'fail' "
    "AND started_at >= $1 AND started_at < $2 ORDER BY started_at DESC, run_id DESC LIMIT $3";
// Uses the index of failed items.
constexpr const char* kFailedItemsOfRun =
    "SELECT kind, grp, name, outcome FROM items WHERE run_id = $1 AND failed = 1 ORDER BY seq";

std::string textOf(const SqlField& field) {
    return field.null ? std::string() : field.text;
}

int clampedCount(std::int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < 0 ? 0 : static_cast<int>(value);
}

}  // namespace

bool lastFailingRuns(ResultsStore& store, const DashboardQuery& query,
                     std::vector<DashboardFailingUnit>& runs, std::string& error) {
    runs.clear();
    SqlEngine& engine = store.engine();
    const std::vector<SqlValue> params{
        SqlValue::of(query.since),
        SqlValue::of(query.until.empty() ? std::string("9999") : nextDay(query.until)),
        SqlValue::of(std::int64_t{query.lastFailing})};
    ResultsReadTransaction transaction(store);
    if (!transaction.begin(error)) {
        return false;
    }
    std::vector<SqlRow> rows;
    bool ok = engine.execute(kLastFailingRuns, params, &rows, nullptr, error);
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        const SqlRow& row = rows[i];
        if (row.size() < 4) {
            error = "results store " + store.url() + " gave a damaged row";
            ok = false;
            break;
        }
        DashboardFailingUnit run;
        run.unit = textOf(row[1]);
        run.time = textOf(row[2]);
        run.station = textOf(row[3]);
        std::vector<SqlRow> items;
        ok = engine.execute(kFailedItemsOfRun, {SqlValue::of(textOf(row[0]))}, &items, nullptr,
                            error);
        for (const SqlRow& item : items) {
            if (item.size() >= 4) {
                run.failingItems.push_back(
                    itemLabel(textOf(item[0]), textOf(item[1]), textOf(item[2]), textOf(item[3])));
            }
        }
        runs.push_back(std::move(run));
    }
    if (!ok) {
        runs.clear();
        return false;  // the transaction rolls back
    }
    return transaction.end(error);
}

bool loadDashboard(ResultsStore& store, const DashboardQuery& query, DashboardData& data,
                   std::string& error) {
    DashboardData loaded;
    loaded.store = store.url();
    loaded.since = query.since;
    loaded.until = query.until;

    std::vector<YieldRow> days;
    std::vector<YieldRow> stations;
    FailureReport failures;
    FailureQuery failureQuery;
    failureQuery.top = query.topFailures;
    failureQuery.since = query.since;
    failureQuery.until = query.until;
    // One read transaction for every query, so that the page's numbers are of one moment even
    // while stations store runs: the days, the stations, the Pareto and the last failing runs
    // count the same runs.
    ResultsReadTransaction transaction(store);
    if (!transaction.begin(error) ||
        !store.yield({query.since, query.until, YieldGrouping::Day}, days, error) ||
        !store.yield({query.since, query.until, YieldGrouping::Station}, stations, error) ||
        !store.failures(failureQuery, failures, error) ||
        !lastFailingRuns(store, query, loaded.lastFailingUnits, error) || !transaction.end(error)) {
        data = DashboardData();
        return false;
    }
    // A unit counts once, under the day of its first run: the days add up to the period.
    for (const YieldRow& row : days) {
        loaded.days.push_back({row.key, clampedCount(row.unitsTested), clampedCount(row.firstPass),
                               clampedCount(row.finalPass)});
        loaded.unitsTested += clampedCount(row.unitsTested);
        loaded.passedFirstAttempt += clampedCount(row.firstPass);
        loaded.passedFinally += clampedCount(row.finalPass);
        loaded.retests += clampedCount(row.retests);
    }
    if (loaded.retests > 0) {
        for (const YieldRow& row : stations) {
            loaded.retestsByStation.push_back({row.key, clampedCount(row.retests)});
        }
    }
    for (const FailureRow& row : failures.rows) {
        loaded.failures.push_back(
            {row.item, clampedCount(row.count), row.share, row.cumulativeShare});
    }
    data = std::move(loaded);
    return true;
}
