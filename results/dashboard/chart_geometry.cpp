/*
 * Turns chart values into plot coordinates. countAxisTop picks a rounded axis top from the largest
 * value, axisMarks spaces marks beneath it, and valueY, barLayout and slotPoints map each value to
 * a height on a PlotArea, with values held to the axis. barLayout and slotPoints split the width
 * into the same equal slots, and labelledSlots picks which of those slots get a label.
 */
#include "results/dashboard/chart_geometry.h"

#include <cmath>

double countAxisTop(double largest) {
    // Zero, negatives and NaN all fail this test, so they get the axis of 1.
    if (!(largest > 1)) {
        return 1;
    }
    double power = 1;
    while (power * 10 < largest) {
        power *= 10;
    }
    // For largest 37, power stops at 10; 10 and 20 fall short, so the top is 50.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= largest) {
            return step * power;
        }
    }
    return 10 * power;
}

std::vector<double> axisMarks(double top) {
    // A small count axis (1, 2) gets one mark per whole number rather than fractions of a run.
    int steps = 5;
    if (top == 1 || top == 2) {
        steps = static_cast<int>(top);
    }
    std::vector<double> marks;
    for (int i = 0; i <= steps; ++i) {
        marks.push_back(top * i / steps);
    }
    return marks;
}

double valueY(double value, double top, const PlotArea& area) {
    double share = top > 0 ? value / top : 0;
    if (!(share > 0)) {
        share = 0;
    } else if (share > 1) {
        share = 1;
    }
    return area.bottom() - share * area.height;
}

std::vector<BarBox> barLayout(const std::vector<double>& values, double top, const PlotArea& area,
                              double gapShare) {
    std::vector<BarBox> bars;
    if (values.empty()) {
        return bars;
    }
    const double slot = area.width / static_cast<double>(values.size());
    const double gap = slot * gapShare;
    for (std::size_t i = 0; i < values.size(); ++i) {
        BarBox bar;
        // For width 600, four values and gapShare 0.1: slot 150, gap 15, so bar 1 starts 165 in
        // and is 120 wide.
        bar.x = area.left + slot * static_cast<double>(i) + gap;
        bar.width = slot - 2 * gap;
        bar.y = valueY(values[i], top, area);
        bar.height = area.bottom() - bar.y;
        bars.push_back(bar);
    }
    return bars;
}

std::vector<ChartPoint> slotPoints(const std::vector<double>& values, double top,
                                   const PlotArea& area) {
    std::vector<ChartPoint> points;
    if (values.empty()) {
        return points;
    }
    const double slot = area.width / static_cast<double>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        points.push_back(
            {area.left + slot * (static_cast<double>(i) + 0.5), valueY(values[i], top, area)});
    }
    return points;
}

std::vector<bool> labelledSlots(std::size_t count, std::size_t maxLabels) {
    std::vector<bool> labelled(count, false);
    if (count == 0 || maxLabels == 0) {
        return labelled;
    }
    // For count 10 and maxLabels 4, every is 3, so slots 9, 6, 3 and 0 are labelled.
    const std::size_t every = (count + maxLabels - 1) / maxLabels;
    // Counted back from the last slot, which is the newest day and always named.
    for (std::size_t i = count; i-- > 0;) {
        if ((count - 1 - i) % every == 0) {
            labelled[i] = true;
        }
    }
    return labelled;
}
