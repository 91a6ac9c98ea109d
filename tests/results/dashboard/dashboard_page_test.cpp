// The dashboard page: text from the store cannot break out of the markup, an empty period says
// so instead of drawing empty charts, the bars drawn match the numbers they carry, and a password
// in the store's URL stays off the page.
#include "results/dashboard/dashboard_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "results/dashboard/svg_charts.h"

namespace {

// A consistent sixteen-unit week: the days' three figures sum to 16, 15 and 16 as the totals do,
// the stations' retests sum to the 3 retests, and each failure's share is its count over the 8
// failures (4/8 = 0.5, 3/8 = 0.375, 1/8 = 0.125), with running totals of 0.5, 0.875 and 1.
DashboardData sampleData() {
    DashboardData data;
    data.store = "results.db";
    data.since = "2026-12-01";
    data.until = "2026-12-07";
    data.madeAt = "2026-12-08 06:00 UTC";
    data.unitsTested = 16;
    data.passedFirstAttempt = 15;
    data.passedFinally = 16;
    data.retests = 3;
    data.days = {{"2026-12-01", 10, 9, 10}, {"2026-12-02", 6, 6, 6}};
    data.failures = {
        {"Flaps lever", 4, 0.5, 0.5}, {"Gear horn", 3, 0.375, 0.875}, {"Module 7", 1, 0.125, 1}};
    data.retestsByStation = {{"bench-1", 2}, {"bench-2", 1}};
    data.lastFailingUnits = {{"ZR8-1001", "2026-12-02T10:00:00Z", "bench-1", {"Gear horn"}}};
    return data;
}

// Counts overlapping matches, because each new search starts one character past the last match
// rather than after it: "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Each group's data attribute and the height of the bar inside it, in document order.
std::vector<std::pair<double, double>> barsOf(const std::string& svg, const std::string& group,
                                              const std::string& attribute) {
    // The attribute may stand anywhere after the class, but the bar's rect must be the group's
    // first element, with only whitespace before it, and both numbers must be plain digits and
    // dots. A group drawn any other way yields no pair, which is why callers assert the list is
    // not empty.
    const std::regex pattern(
        "<g class=\"" + group + "\"[^>]* " + attribute +
        "=\"([0-9.]+)\"[^>]*>\\s*<rect class=\"bar\"[^>]* height=\"([0-9.]+)\"");
    std::vector<std::pair<double, double>> bars;
    for (std::sregex_iterator it(svg.begin(), svg.end(), pattern), end; it != end; ++it) {
        // Capture 1 is the number the group carries and capture 2 is the bar's height.
        bars.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    return bars;
}

TEST(DashboardPage, TextFromTheStoreCannotLeaveItsPlaceInTheMarkup) {
    DashboardData data = sampleData();
    // A script element, both kinds of quote around an event attribute, an already-escaped entity,
    // an ESC control byte and a lone 0xFF byte that is not valid UTF-8.
    const std::string hostile = "<script>alert(1)</script>\"' onload=\"x\" &amp;\x1b\xff";
    data.store = hostile;
    data.since = hostile;
    data.days[0].day = hostile;
    data.failures[0].item = hostile;
    data.retestsByStation[0].station = hostile;
    // A closing table tag among the items would end the page's table early if it were written
    // unescaped.
    data.lastFailingUnits[0] = {hostile, hostile, hostile, {hostile, "</table>"}};

    // A braced list is evaluated left to right, so the first page is built from the full data, and
    // only then does the lambda set unitsTested to 0 and build the page's empty-period branch from
    // the same hostile text.
    for (const std::string& page : {dashboardPage(data), [&] {
                                        data.unitsTested = 0;
                                        return dashboardPage(data);
                                    }()}) {
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("onload=\""), std::string::npos);
        EXPECT_EQ(page.find("\x1b"), std::string::npos);
        EXPECT_EQ(page.find("\xff"), std::string::npos);
        EXPECT_EQ(page.find("&amp;\x1b"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39; onload=&quot;x&quot; "
                            "&amp;amp;\\u001b\xEF\xBF\xBD"),
                  std::string::npos);
        // only the page's own elements
        EXPECT_EQ(count(page, "</table>"), count(page, "<table"));
        // The page draws at most one table of its own, so any extra opening or closing tag could
        // only have come from the data.
        EXPECT_LE(count(page, "<table"), 1);
    }
    const std::string page = dashboardPage(sampleData());
    // The sample has first runs, failures and retests, so it draws one svg for each of its three
    // charts.
    EXPECT_EQ(count(page, "<svg"), 3);
    EXPECT_EQ(count(page, "</svg>"), 3);
}

// With zero units and every list empty, one no-runs notice stands in for every chart and for the
// yield figures.
TEST(DashboardPage, NothingToDrawSaysSoInsteadOfEmptyCharts) {
    DashboardData none = sampleData();
    none.unitsTested = 0;
    none.days.clear();
    none.failures.clear();
    none.retestsByStation.clear();
    none.lastFailingUnits.clear();
    const std::string empty = dashboardPage(none);
    EXPECT_NE(empty.find("id=\"no-runs\">No runs in this period."), std::string::npos);
    EXPECT_EQ(empty.find("<svg"), std::string::npos);
    EXPECT_EQ(empty.find("first-pass-yield"), std::string::npos);

    // Runs, all passed at once: yield drawn, no Pareto and no retests to draw.
    DashboardData clean = sampleData();
    // The chained assignment sets both pass counts to 16. With no failures and no retests, only
    // the yield chart is drawn, and each other section shows its own empty notice.
    clean.passedFirstAttempt = clean.passedFinally = clean.unitsTested;
    clean.retests = 0;
    clean.failures.clear();
    clean.retestsByStation.clear();
    clean.lastFailingUnits.clear();
    const std::string page = dashboardPage(clean);
    EXPECT_EQ(count(page, "<svg"), 1);
    EXPECT_NE(page.find("id=\"yield-chart\""), std::string::npos);
    EXPECT_NE(page.find("id=\"no-failures\""), std::string::npos);
    EXPECT_NE(page.find("id=\"no-retests\""), std::string::npos);
    EXPECT_NE(page.find("id=\"no-failing-units\""), std::string::npos);
    EXPECT_EQ(page.find("no-runs"), std::string::npos);

    // Only retests of units first tested before the period: no yield, but their failures show.
    DashboardData retestsOnly = sampleData();
    // Failures and failing units are kept while the unit counts are zero, so the page must not
    // claim there were no runs. It also has no first-pass yield, which would be 0 of 0.
    retestsOnly.unitsTested = retestsOnly.passedFirstAttempt = retestsOnly.passedFinally = 0;
    retestsOnly.retests = 0;
    retestsOnly.days.clear();
    retestsOnly.retestsByStation.clear();
    const std::string later = dashboardPage(retestsOnly);
    EXPECT_EQ(later.find("no-runs"), std::string::npos);
    EXPECT_EQ(later.find("first-pass-yield"), std::string::npos);
    EXPECT_NE(later.find("id=\"no-first-runs\""), std::string::npos);
    EXPECT_NE(later.find("id=\"pareto-chart\""), std::string::npos);
    EXPECT_NE(later.find("id=\"last-failing\""), std::string::npos);
}

TEST(DashboardPage, FiguresCarryTheExactShares) {
    DashboardData data = sampleData();
    // A run with an empty unit is shown as a dimmed "no unit" placeholder, while its data
    // attribute stays empty.
    data.lastFailingUnits.push_back({"", "2026-12-01T09:00:00Z", "bench-2", {"Gear horn"}});
    const std::string page = dashboardPage(data);
    EXPECT_NE(page.find("<tr data-unit=\"\"><td><span class=\"dim\">no unit</span></td>"),
              std::string::npos);
    // 15 of 16 is exactly 0.9375 in the attribute, while the visible figure at the next check is
    // rounded to 93.8 with a no-break space before the percent sign.
    EXPECT_NE(page.find("id=\"first-pass-yield\" data-first-pass=\"0.9375\" data-units=\"15\""),
              std::string::npos);
    EXPECT_NE(page.find("id=\"final-yield\" data-final=\"1\" data-units=\"16\""),
              std::string::npos);
    EXPECT_NE(page.find("93.8\u00a0%"), std::string::npos);
    EXPECT_NE(page.find("period <span id=\"period\">2026-12-01 to 2026-12-07</span>, made <span "
                        "id=\"made\">2026-12-08 06:00 UTC</span>"),
              std::string::npos);
    // default-src 'none' stops the browser from loading anything, and the loop below checks that
    // the page does not even ask for a resource.
    EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none'"),
              std::string::npos);
    // nothing a browser would fetch
    for (const char* fetch : {"src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    }
}

TEST(DashboardPage, BarsAreDrawnInProportionToTheNumbersTheyCarry) {
    // Each chart is paired with the class of its bar groups and the attribute that carries each
    // bar's number.
    const struct {
        std::string chart;
        std::string group;
        std::string attribute;
    } charts[] = {
        {paretoChart({{"a", 37, 0.37, 0.37}, {"b", 20, 0.2, 0.57}, {"c", 1, 0.01, 0.58}}),
         "failure", "data-count"},
        {paretoChart({{"only", 1, 1, 1}}), "failure", "data-count"},
        {retestsChart({{"s1", 3}, {"s2", 0}, {"s3", 7}, {"s4", 10}}), "station", "data-retests"},
    };
    for (const auto& c : charts) {
        SCOPED_TRACE(c.group);
        const std::vector<std::pair<double, double>> bars = barsOf(c.chart, c.group, c.attribute);
        ASSERT_FALSE(bars.empty());
        double largest = 0;
        double tallest = 0;
        for (const auto& bar : bars) {
            largest = std::max(largest, bar.first);
            tallest = std::max(tallest, bar.second);
        }
        for (const auto& bar : bars) {
            // one scale for every bar (heights are written to a tenth of a unit)
            EXPECT_NEAR(bar.second, bar.first / largest * tallest, 0.1) << bar.first;
        }
        // A tall scale keeps the 0.1 tolerance small next to the bars it checks.
        EXPECT_GT(tallest, 100);
    }
    // A two-failure Pareto must give exactly two matched bars, one for each failure.
    EXPECT_EQ(
        barsOf(paretoChart({{"a", 37, 0.37, 0.37}, {"b", 20, 0.2, 0.57}}), "failure", "data-count")
            .size(),
        2u);
}

// The forms of a password are in the store's own table (StoreUrl); the page uses the same one.
TEST(DashboardPage, StoreIsShownWithoutItsPassword) {
    DashboardData data = sampleData();
    data.store = "postgresql://qa:s3cret@db/zr8";
    EXPECT_EQ(dashboardPage(data).find("s3cret"), std::string::npos);
}

}  // namespace
