#include "results/dashboard/dashboard_command.h"

#include <memory>

#include "monitor/production/claimed_file.h"
#include "results/dashboard/dashboard_page.h"
#include "results/dashboard/dashboard_queries.h"
#include "results/results_store.h"
#include "results/run_text.h"
#include "text/command_line.h"

const char* const kDashboardUsage =
    "  dashboard --out FILE.html [--since DATE] [--until DATE]\n"
    "      one self-contained HTML page (no script, nothing fetched): first-pass and final\n"
    "      yield per day, the failure Pareto, retests per station, the last failing runs;\n"
    "      DATE is YYYY-MM-DD (UTC), both days included\n";

namespace {

int usageError(std::FILE* err, const std::string& message) {
    std::fprintf(err, "zr8-results dashboard: %s\n", message.c_str());
    return 2;
}

}  // namespace

int runDashboardCommand(const std::string& storeUrl, const std::vector<std::string>& args,
                        std::FILE* out, std::FILE* err) {
    const std::vector<OptionSpec> specs{
        {"--out", true, 0}, {"--since", true, 0}, {"--until", true, 0}};
    CommandLine line;
    std::string error;
    if (!parseCommandLine(args, specs, line, error)) {
        return usageError(err, error);
    }
    if (!line.operands.empty()) {
        return usageError(err, "unexpected argument '" + line.operands.front() + "'");
    }
    std::string path;
    DashboardQuery query;
    for (const GivenOption& option : line.options) {
        if (option.name == "--out") {
            path = option.value;
        } else if (option.name == "--since") {
            query.since = option.value;
        } else if (option.name == "--until") {
            query.until = option.value;
        }
    }
    if (path.empty()) {
        return usageError(err, "--out FILE.html is needed");
    }
    for (const std::string* date : {&query.since, &query.until}) {
        if (!date->empty() && !isDate(*date)) {
            return usageError(err, "'" + *date + "' is not a date YYYY-MM-DD");
        }
    }
    if (!query.since.empty() && !query.until.empty() && query.until < query.since) {
        return usageError(err, "--until " + query.until + " is before --since " + query.since);
    }

    std::unique_ptr<ResultsStore> store = openResultsStore(storeUrl, error);
    DashboardData data;
    if (!store || !loadDashboard(*store, query, data, error)) {
        std::fprintf(err, "zr8-results dashboard: %s\n", error.c_str());
        return 2;
    }
    // The URL as the user gave it, not as the engine may have rewritten it.
    data.store = storeUrl;

    ReplacedFile file;
    if (!file.claim(path, "dashboard page", error) || !file.write(dashboardPage(data), error) ||
        !file.commit(error)) {
        std::fprintf(err, "zr8-results dashboard: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(out, "dashboard written to %s: %d units tested\n", path.c_str(), data.unitsTested);
    return 0;
}
