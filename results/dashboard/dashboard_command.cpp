/*
 * Produces the dashboard file. loadDashboard fills a DashboardData from the store, and the store's
 * shown name and a UTC timestamp are added to it. dashboardPage's markup then goes through a
 * ReplacedFile that is claimed, written and committed in that order.
 */
#include "results/dashboard/dashboard_command.h"

#include <ctime>

#include "monitor/production/claimed_file.h"
#include "results/dashboard/dashboard_page.h"

int writeDashboard(ResultsStore& store, const std::string& shownUrl, const DashboardQuery& query,
                   const std::string& path, std::FILE* out, std::FILE* err) {
    DashboardData data;
    std::string error;
    if (!loadDashboard(store, query, data, error)) {
        std::fprintf(err, "zr8-results: %s\n", error.c_str());
        return 2;
    }
    data.store = shownUrl;
    // A page is mailed and printed: it says when its figures were read.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char made[32] = "";
    // If the conversion fails, made stays empty and the page leaves out its made line.
    if (gmtime_r(&now, &utc) != nullptr) {
        std::strftime(made, sizeof made, "%Y-%m-%d %H:%M UTC", &utc);
    }
    data.madeAt = made;
    ReplacedFile file;
    if (!file.claim(path, "dashboard page", error) || !file.write(dashboardPage(data), error) ||
        !file.commit(error)) {
        std::fprintf(err, "zr8-results: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(out, "dashboard written to %s: %d units tested\n", path.c_str(), data.unitsTested);
    return 0;
}
