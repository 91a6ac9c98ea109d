// The charts are drawn in a fixed coordinate system (viewBox) and scale with the page's width.
#include "results/dashboard/svg_charts.h"

#include <algorithm>
#include <cstddef>

#include "results/dashboard/chart_geometry.h"
#include "results/dashboard/svg_text.h"
#include "text/user_text.h"

namespace {

// The width of the viewBox. Every coordinate below is in these units, and the browser scales the
// whole drawing to the page.
constexpr double kWidth = 1100;
// Room for the legend above, the axis labels left and right and the slot labels below (turned
// ones need more).
const PlotArea kPlot{70, 36, 960, 220};
// The height for charts whose slot labels lie flat. kTurnedLabelsHeight leaves room for turned
// labels, which reach further below the plot.
constexpr double kHeight = 300;
constexpr double kTurnedLabelsHeight = 400;

constexpr const char* kFirstPassColour = "#1565c0";
constexpr const char* kFinalColour = "#2e7d32";
constexpr const char* kBarColour = "#c62828";
constexpr const char* kCumulativeColour = "#37474f";
constexpr const char* kRetestColour = "#ef6c00";

// The id and label go into the markup as given, so callers pass fixed text only. The label serves
// both as aria-label and as the hover title.
std::string svgOpen(const std::string& id, const std::string& label, double height) {
    return "<svg id=\"" + id + "\" class=\"chart\" role=\"img\" aria-label=\"" + label +
           "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + fixedNumber(kWidth, 0) + " " +
           fixedNumber(height, 0) + "\">\n<title>" + label + "</title>\n";
}

// Coordinates are rounded to one decimal, which is ample in a 1100-unit-wide drawing.
std::string line(double x1, double y1, double x2, double y2, const std::string& cls) {
    return "<line class=\"" + cls + "\" x1=\"" + fixedNumber(x1, 1) + "\" y1=\"" +
           fixedNumber(y1, 1) + "\" x2=\"" + fixedNumber(x2, 1) + "\" y2=\"" + fixedNumber(y2, 1) +
           "\"/>\n";
}

// Content and extra go in as given. Callers escape store text first, and extra must begin with a
// space.
std::string text(double x, double y, const std::string& anchor, const std::string& content,
                 const std::string& extra = "") {
    return "<text x=\"" + fixedNumber(x, 1) + "\" y=\"" + fixedNumber(y, 1) + "\" text-anchor=\"" +
           anchor + "\"" + extra + ">" + content + "</text>\n";
}

// The frame: the base line and a grid line with its label at each mark of the left axis.
std::string leftAxis(double top, bool percent) {
    // For a percent axis, top is 1 and each mark is a share, printed times 100 with a no-break
    // space so that "50 %" never splits. The 0 mark gets the "base" class. Labels end 8 units left
    // of the plot and sit 4 units lower, so they read level with their line.
    std::string out = "<g class=\"axis\">\n";
    for (double mark : axisMarks(top)) {
        const double y = valueY(mark, top, kPlot);
        out += line(kPlot.left, y, kPlot.left + kPlot.width, y, mark == 0 ? "base" : "grid");
        out += text(kPlot.left - 8, y + 4, "end",
                    percent ? fixedNumber(mark * 100, 0) + "\u00a0%" : fixedNumber(mark, 0));
    }
    return out + "</g>\n";
}

// Prints five labels, 0, 25, 50, 75 and 100 %, against a top of 1, the same top the cumulative
// line is drawn with. It draws no grid lines because the left axis already crosses the plot.
std::string rightPercentAxis() {
    std::string out = "<g class=\"axis right\">\n";
    for (int i = 0; i <= 4; ++i) {
        const double share = i / 4.0;
        const double y = valueY(share, 1, kPlot);
        out += text(kPlot.left + kPlot.width + 8, y + 4, "start",
                    fixedNumber(share * 100, 0) + "\u00a0%");
    }
    return out + "</g>\n";
}

// The label under a slot, turned so that long names fit side by side; the whole name in a
// tooltip.
std::string slotLabel(double x, const std::string& name, bool turned) {
    // Labels sit 16 units below the plot. A turned label rotates -35° around its own anchor and is
    // end-anchored, so it runs up to the left and ends under its slot. This allows it 26
    // characters instead of 18.
    const double y = kPlot.bottom() + 16;
    std::string extra;
    if (turned) {
        extra = " transform=\"rotate(-35 " + fixedNumber(x, 1) + " " + fixedNumber(y, 1) + ")\"";
    }
    return "<g class=\"label\"><title>" + userMarkupText(name) + "</title>" +
           text(x, y, turned ? "end" : "middle", shortMarkupText(name, turned ? 26 : 18), extra) +
           "</g>\n";
}

std::string polyline(const std::vector<ChartPoint>& points, const std::string& cls,
                     const char* colour) {
    // Points are written as space-separated "x,y" pairs. An empty vector gives an empty points
    // attribute.
    std::string out = "<polyline class=\"" + cls + "\" fill=\"none\" stroke=\"" + colour +
                      "\" stroke-width=\"2.5\" points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        out += (i ? " " : "") + fixedNumber(points[i].x, 1) + "," + fixedNumber(points[i].y, 1);
    }
    return out + "\"/>\n";
}

std::string dot(const ChartPoint& point, const std::string& cls, const char* colour, double value,
                const std::string& tip) {
    // data-value holds the exact share for a reader of the DOM, while the tooltip shows it
    // rounded.
    return "<circle class=\"" + cls + "\" data-value=\"" + exactNumber(value) + "\" cx=\"" +
           fixedNumber(point.x, 1) + "\" cy=\"" + fixedNumber(point.y, 1) + "\" r=\"4\" fill=\"" +
           colour + "\"><title>" + tip + "</title></circle>\n";
}

// Entries run left to right from the plot's left edge. Each one advances 40 units plus 8 per byte
// of its label, so "final yield" (11 bytes) moves the next entry 128 units along.
std::string legend(const std::vector<std::pair<const char*, std::string>>& entries) {
    std::string out = "<g class=\"legend\">\n";
    double x = kPlot.left;
    for (const auto& entry : entries) {
        out += "<rect x=\"" + fixedNumber(x, 1) + "\" y=\"4\" width=\"14\" height=\"10\" fill=\"" +
               entry.first + "\"/>\n";
        out += text(x + 20, 13, "start", entry.second);
        x += 40 + 8 * static_cast<double>(entry.second.size());
    }
    return out + "</g>\n";
}

std::string bar(const BarBox& box, const char* colour, const std::string& attributes,
                const std::string& tip) {
    // attributes is inserted raw after the class and must be empty or start with a space. Every
    // caller here passes "".
    return "<rect class=\"bar\"" + attributes + " x=\"" + fixedNumber(box.x, 1) + "\" y=\"" +
           fixedNumber(box.y, 1) + "\" width=\"" + fixedNumber(box.width, 1) + "\" height=\"" +
           fixedNumber(box.height, 1) + "\" fill=\"" + colour + "\"><title>" + tip +
           "</title></rect>\n";
}

// A day key as short as the axis needs: "12-01" for "2026-12-01", any other text as it is.
std::string dayLabel(const std::string& day) {
    // Only the length and the two dashes are checked.
    const bool isDate = day.size() == 10 && day[4] == '-' && day[7] == '-';
    return isDate ? day.substr(5) : day;
}

}  // namespace

// Each day's shares come from shareOf, so a day with no units tested plots at 0 rather than as a
// gap. Both lines use a top of 1.
std::string yieldChart(const std::vector<DashboardDay>& days) {
    std::vector<double> firstPass;
    std::vector<double> final;
    for (const DashboardDay& day : days) {
        firstPass.push_back(shareOf(day.passedFirstAttempt, day.unitsTested));
        final.push_back(shareOf(day.passedFinally, day.unitsTested));
    }
    const std::vector<ChartPoint> firstPoints = slotPoints(firstPass, 1, kPlot);
    const std::vector<ChartPoint> finalPoints = slotPoints(final, 1, kPlot);
    // labelledSlots picks which days get an axis label, given 14. Unlabelled days keep their dots
    // and tooltips.
    const std::vector<bool> labelled = labelledSlots(days.size(), 14);

    std::string out = svgOpen("yield-chart", "First-pass and final yield per day", kHeight);
    out += leftAxis(1, true);
    // SVG paints in document order, so the first-pass line drawn after the final line lies on top
    // where the two meet.
    out += polyline(finalPoints, "final-line", kFinalColour);
    out += polyline(firstPoints, "first-pass-line", kFirstPassColour);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DashboardDay& day = days[i];
        // The name is escaped once and used both in the attribute and in the tooltips.
        const std::string name = userMarkupText(day.day);
        out += "<g class=\"day\" data-day=\"" + name + "\" data-units=\"" +
               std::to_string(day.unitsTested) + "\" data-first-pass-units=\"" +
               std::to_string(day.passedFirstAttempt) + "\" data-final-units=\"" +
               std::to_string(day.passedFinally) + "\">\n";
        out += dot(finalPoints[i], "final", kFinalColour, final[i],
                   name + ": final yield " + percentText(final[i]));
        out += dot(firstPoints[i], "first-pass", kFirstPassColour, firstPass[i],
                   name + ": first-pass yield " + percentText(firstPass[i]) + " (" +
                       std::to_string(day.passedFirstAttempt) + " of " +
                       std::to_string(day.unitsTested) + " units)");
        if (labelled[i]) {
            // The first-pass point's x stands for the day's slot.
            out += slotLabel(firstPoints[i].x, dayLabel(day.day), false);
        }
        out += "</g>\n";
    }
    out += legend({{kFirstPassColour, "first-pass yield"}, {kFinalColour, "final yield"}});
    return out + "</svg>\n";
}

// Failures are drawn in the order given. Their cumulative shares are taken as given, not
// recomputed here. The largest count sets the top of the count axis through countAxisTop.
std::string paretoChart(const std::vector<DashboardFailure>& failures) {
    std::vector<double> counts;
    std::vector<double> cumulative;
    double largest = 0;
    for (const DashboardFailure& failure : failures) {
        counts.push_back(failure.count);
        cumulative.push_back(failure.cumulativeShare);
        largest = std::max(largest, static_cast<double>(failure.count));
    }
    const double top = countAxisTop(largest);
    const std::vector<BarBox> bars = barLayout(counts, top, kPlot, 0.15);
    // The cumulative shares use a top of 1 so that they read against the right-hand percent axis.
    const std::vector<ChartPoint> points = slotPoints(cumulative, 1, kPlot);

    // Pareto labels are always turned, so this chart always takes the taller height.
    std::string out = svgOpen("pareto-chart", "Failures by item, most first", kTurnedLabelsHeight);
    out += leftAxis(top, false);
    out += rightPercentAxis();
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const DashboardFailure& failure = failures[i];
        const std::string name = userMarkupText(failure.item);
        out += "<g class=\"failure\" data-item=\"" + name + "\" data-count=\"" +
               std::to_string(failure.count) + "\" data-share=\"" + exactNumber(failure.share) +
               "\" data-cumulative=\"" + exactNumber(failure.cumulativeShare) + "\">\n";
        out += bar(bars[i], kBarColour, "",
                   name + ": " + std::to_string(failure.count) + " failing runs, " +
                       percentText(failure.share));
        // The count is centred over its bar, 4 units above the bar's top.
        out += text(bars[i].x + bars[i].width / 2, bars[i].y - 4, "middle",
                    std::to_string(failure.count), " class=\"count\"");
        // The label uses the cumulative point's x, so bars and points must share slot centres.
        out += slotLabel(points[i].x, failure.item, true);
        out += "</g>\n";
    }
    // The line and its dots come after all the bars so that they paint over them.
    out += polyline(points, "cumulative-line", kCumulativeColour);
    for (std::size_t i = 0; i < points.size(); ++i) {
        out += dot(points[i], "cumulative", kCumulativeColour, cumulative[i],
                   "cumulative " + percentText(cumulative[i]));
    }
    out += legend({{kBarColour, "failing runs"}, {kCumulativeColour, "cumulative share"}});
    return out + "</svg>\n";
}

// With more than 8 stations the labels turn and the chart takes the taller height. There is no
// legend, since it has only one series.
std::string retestsChart(const std::vector<DashboardStationRetests>& stations) {
    std::vector<double> counts;
    double largest = 0;
    for (const DashboardStationRetests& station : stations) {
        counts.push_back(station.retests);
        largest = std::max(largest, static_cast<double>(station.retests));
    }
    const double top = countAxisTop(largest);
    const std::vector<BarBox> bars = barLayout(counts, top, kPlot, 0.2);

    const bool turned = stations.size() > 8;
    std::string out =
        svgOpen("retests-chart", "Retests per station", turned ? kTurnedLabelsHeight : kHeight);
    out += leftAxis(top, false);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const DashboardStationRetests& station = stations[i];
        const std::string name = userMarkupText(station.station);
        out += "<g class=\"station\" data-station=\"" + name + "\" data-retests=\"" +
               std::to_string(station.retests) + "\">\n";
        out += bar(bars[i], kRetestColour, "",
                   name + ": " + std::to_string(station.retests) + " retests");
        out += text(bars[i].x + bars[i].width / 2, bars[i].y - 4, "middle",
                    std::to_string(station.retests), " class=\"count\"");
        // The label is centred under its bar.
        out += slotLabel(bars[i].x + bars[i].width / 2, station.station, turned);
        out += "</g>\n";
    }
    return out + "</svg>\n";
}
