/*
 * Renders a DashboardData into one self-contained HTML page. The page has a head with an inline
 * style sheet and a Content-Security-Policy, a heading naming the store and period, then the
 * headline figures, three charts from svg_charts and the table of last failing units. Every text
 * taken from the data passes through userMarkupText before it enters the markup. The ids and
 * data-* attributes give each figure and each empty-state message a fixed handle. When the period
 * holds no tested units, no failures and no failing units, one no-runs message replaces all the
 * sections.
 */
#include "results/dashboard/dashboard_page.h"

#include <cstddef>
#include <string>

#include "results/dashboard/svg_charts.h"
#include "results/dashboard/svg_text.h"
#include "results/url_for_messages.h"
#include "text/user_text.h"

namespace {

// Covers the classes that the page and the SVG charts use: figure boxes, chart grid and base
// lines, the failing-units table, and the greyed empty-state and dim texts.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em 2em;color:#222;max-width:1200px}"
    "h1{margin-bottom:.2em}h2{margin-top:1.4em}"
    ".period{color:#555;margin-top:0}"
    ".figures{display:flex;flex-wrap:wrap;gap:1em;margin:1em 0}"
    ".figure{border:1px solid #bbb;border-radius:6px;padding:.6em 1.2em;min-width:11em}"
    ".figure .number{font-size:2.4em;font-weight:bold}"
    ".figure .caption{color:#555}"
    ".chart{width:100%;height:auto;font-size:13px;fill:#333}"
    ".chart .grid{stroke:#ddd}.chart .base{stroke:#555}"
    ".chart .count{font-weight:bold}"
    "table{border-collapse:collapse}"
    "th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left;vertical-align:top}"
    "th{background:#eee}td.time{white-space:nowrap}"
    ".empty{font-size:1.4em;color:#555}.dim{color:#777}";

// Allows nothing from outside: a page that tried to fetch anything would show it in the
// browser's console, and the browser test reads the page with this policy in force.
constexpr const char* kPolicy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:";

std::string periodText(const DashboardData& data) {
    // Only since gives "from since"; only until gives "until until"; both give "since to until";
    // neither gives "all runs".
    if (data.since.empty() && data.until.empty()) {
        return "all runs";
    }
    if (data.until.empty()) {
        return "from " + userMarkupText(data.since);
    }
    if (data.since.empty()) {
        return "until " + userMarkupText(data.until);
    }
    return userMarkupText(data.since) + " to " + userMarkupText(data.until);
}

std::string figure(const std::string& id, const std::string& attributes, const std::string& number,
                   const std::string& caption) {
    // id and attributes go in verbatim, so attributes must begin with a space; number and caption
    // are already markup.
    return "<div class=\"figure\" id=\"" + id + "\"" + attributes + "><div class=\"number\">" +
           number + "</div><div class=\"caption\">" + caption + "</div></div>\n";
}

std::string figures(const DashboardData& data) {
    // Called only from dashboardPage, and only when unitsTested is above zero.
    const double firstPass = shareOf(data.passedFirstAttempt, data.unitsTested);
    const double final = shareOf(data.passedFinally, data.unitsTested);
    const std::string units = std::to_string(data.unitsTested);
    std::string out = "<div class=\"figures\">\n";
    // The data-* attributes hold the exact share and the unit count behind it, beside the rounded
    // percentage that is shown.
    out += figure("first-pass-yield",
                  " data-first-pass=\"" + exactNumber(firstPass) + "\" data-units=\"" +
                      std::to_string(data.passedFirstAttempt) + "\"",
                  percentText(firstPass),
                  "first-pass yield (" + std::to_string(data.passedFirstAttempt) + " of " + units +
                      " units passed on attempt 1)");
    out += figure(
        "final-yield",
        " data-final=\"" + exactNumber(final) + "\" data-units=\"" +
            std::to_string(data.passedFinally) + "\"",
        percentText(final),
        "final yield (" + std::to_string(data.passedFinally) + " of " + units + " units passed)");
    out += figure("units-tested", " data-units=\"" + units + "\"", units, "units tested");
    out += figure("retests", " data-retests=\"" + std::to_string(data.retests) + "\"",
                  std::to_string(data.retests), "retests");
    return out + "</div>\n";
}

std::string failingUnitsTable(const DashboardData& data) {
    std::string out = "<h2>Last failing units</h2>\n";
    if (data.lastFailingUnits.empty()) {
        return out +
               "<p class=\"empty\" id=\"no-failing-units\">No failing runs in this "
               "period.</p>\n";
    }
    out +=
        "<table id=\"last-failing\">\n<tr><th>Unit</th><th>Started</th><th>Station</th>"
        "<th>Failing items</th></tr>\n";
    for (const DashboardFailingUnit& unit : data.lastFailingUnits) {
        std::string items;
        for (std::size_t i = 0; i < unit.failingItems.size(); ++i) {
            // Items are joined by commas, each in its own item span.
            items += (i ? ", " : "") + std::string("<span class=\"item\">") +
                     userMarkupText(unit.failingItems[i]) + "</span>";
        }
        // The escaped name fills both the data-unit attribute and the cell. An empty name leaves
        // data-unit empty and shows the dim "no unit" mark instead.
        const std::string name = userMarkupText(unit.unit);
        // A run the operator started without a serial still failed: it is listed, marked.
        const std::string shown = name.empty() ? "<span class=\"dim\">no unit</span>" : name;
        out += "<tr data-unit=\"" + name + "\"><td>" + shown + "</td><td class=\"time\">" +
               userMarkupText(unit.time) + "</td><td>" + userMarkupText(unit.station) +
               "</td><td>" + items + "</td></tr>\n";
    }
    return out + "</table>\n";
}

constexpr const char* kNoFirstRuns =
    "<p class=\"empty\" id=\"no-first-runs\">No unit had its first run in this period: a unit "
    "counts in the yield on the day of its first run.</p>\n";

std::string charts(const DashboardData& data) {
    std::string out = "<h2>First-pass and final yield per day</h2>\n";
    // With no first runs, the yield chart gives way to kNoFirstRuns. Each other chart gives way to
    // its own no-data message when its list is empty.
    out += data.unitsTested == 0 ? std::string(kNoFirstRuns) : yieldChart(data.days);
    out += "<h2>Failures (Pareto)</h2>\n";
    out += data.failures.empty()
               ? "<p class=\"empty\" id=\"no-failures\">No failing runs in this period.</p>\n"
               : paretoChart(data.failures);
    out += "<h2>Retests per station</h2>\n";
    out += data.retestsByStation.empty()
               ? "<p class=\"empty\" id=\"no-retests\">No retests in this period.</p>\n"
               : retestsChart(data.retestsByStation);
    return out;
}

}  // namespace

std::string dashboardPage(const DashboardData& data) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    out += kPolicy;
    // The store's name goes through urlForMessages before escaping, both in the title and again in
    // the period line.
    out += "\">\n<title>ZR8 results: " + userMarkupText(urlForMessages(data.store)) +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    // An empty madeAt drops the whole made clause, its comma included.
    out += "<h1>ZR8 results</h1>\n<p class=\"period\">Store <span id=\"store\">" +
           userMarkupText(urlForMessages(data.store)) + "</span>, period <span id=\"period\">" +
           periodText(data) + "</span>" +
           (data.madeAt.empty()
                ? ""
                : ", made <span id=\"made\">" + userMarkupText(data.madeAt) + "</span>") +
           "</p>\n";
    // A unit counts in the yield on the day of its first run, so a period may hold only retests
    // of older units: their failures are still the period's.
    if (data.unitsTested == 0 && data.failures.empty() && data.lastFailingUnits.empty()) {
        out += "<p class=\"empty\" id=\"no-runs\">No runs in this period.</p>\n";
    } else {
        // Otherwise the figures appear only when units were tested, while the charts and the
        // failing-units table are written for every period that reaches this branch.
        if (data.unitsTested > 0) {
            out += figures(data);
        }
        out += charts(data);
        out += failingUnitsTable(data);
    }
    return out + "</body>\n</html>\n";
}
