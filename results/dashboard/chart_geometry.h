// Where the dashboard's charts put their bars, points and axis marks, apart from the SVG text so
// that the scaling can be checked as numbers.
#pragma once

#include <cstddef>
#include <vector>

struct PlotArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double bottom() const { return top + height; }
};

struct BarBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
};

// The top of a count axis: the smallest of 1, 2, 5 times a power of ten that is at least
// largest (at least 1, so that an axis of zeros still has a scale).
double countAxisTop(double largest);

// The marks of an axis from 0 to top, top included: five of them for the tops countAxisTop()
// gives (fewer when top is a small count, so that every mark is a whole number).
std::vector<double> axisMarks(double top);

// count bars side by side across the area, each in its slot with a gap of gapShare of the slot
// on either side; value v stands v / top of the area's height on its bottom. Values beyond
// [0, top] are held to it.
std::vector<BarBox> barLayout(const std::vector<double>& values, double top, const PlotArea& area,
                              double gapShare);

// The points of a line over the same slots as barLayout(): x at each slot's middle.
std::vector<ChartPoint> slotPoints(const std::vector<double>& values, double top,
                                   const PlotArea& area);

// The height on the area of value on an axis up to top, held to the area.
double valueY(double value, double top, const PlotArea& area);

// Which of count slots carry a label so that at most maxLabels do, evenly spaced, the last slot
// always among them.
std::vector<bool> labelledSlots(std::size_t count, std::size_t maxLabels);
