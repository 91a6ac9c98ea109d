// The charts' scaling: bars and points stand at value / axis top of the plot's height, in
// slots that do not overlap, and the axis tops are round numbers that hold the largest value.
#include "results/dashboard/chart_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case is a largest value and the top it must give; zero and negatives get a top of 1. Above
// that the tops run 1, 2, 5, 10, 20, 50 and so on, and a value already on one (5, 10, 1000) keeps
// it.
TEST(ChartGeometry, CountAxisTopIsTheNextRoundNumberThatHoldsTheLargestValue) {
    const struct {
        double largest;
        double top;
    } cases[] = {{0, 1},  {-3, 1},  {0.5, 1}, {1, 1},   {2, 2},     {3, 5},      {5, 5},
                 {6, 10}, {10, 10}, {11, 20}, {21, 50}, {150, 200}, {501, 1000}, {1000, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(countAxisTop(c.largest), c.top) << "largest " << c.largest;
    }
}

// Small tops get a mark at every whole number. A top of 200 is cut into five steps of 40.
TEST(ChartGeometry, AxisMarksAreWholeNumbersOnACountAxis) {
    EXPECT_EQ(axisMarks(1), (std::vector<double>{0, 1}));
    EXPECT_EQ(axisMarks(2), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(axisMarks(5), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(axisMarks(200), (std::vector<double>{0, 40, 80, 120, 160, 200}));
}

TEST(ChartGeometry, BarsStandOnTheBaseAtTheirShareOfTheAxis) {
    // With an axis top of 10 and a plot 200 high, a bar's height is value / 10 * 200; 2.5 gives
    // 50. Values above the top or below zero are held to the plot.
    const PlotArea area{50, 20, 400, 200};
    const struct {
        double value;
        double height;
    } cases[] = {{0, 0},
                 {2.5, 50},
                 {5, 100},
                 {10, 200},
                 // beyond the axis, both ways: held to the plot
                 {12, 200},
                 {-1, 0}};
    std::vector<double> values;
    for (const auto& c : cases) {
        values.push_back(c.value);
    }
    const std::vector<BarBox> bars = barLayout(values, 10, area, 0.1);
    ASSERT_EQ(bars.size(), values.size());
    // Six values over a width of 400 give slots of about 66.7. The gap of 0.1 is left on both
    // sides of each bar, so the bar keeps 0.8 of its slot.
    const double slot = 400.0 / values.size();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE("value " + std::to_string(cases[i].value));
        EXPECT_DOUBLE_EQ(bars[i].height, cases[i].height);
        EXPECT_DOUBLE_EQ(bars[i].y + bars[i].height, area.bottom());
        EXPECT_DOUBLE_EQ(bars[i].x, area.left + slot * i + slot * 0.1);
        EXPECT_DOUBLE_EQ(bars[i].width, slot * 0.8);
        // inside the plot and clear of the next bar
        EXPECT_GE(bars[i].y, area.top);
        EXPECT_LE(bars[i].x + bars[i].width, area.left + area.width);
        if (i + 1 < bars.size()) {
            // The check is strict because the right-hand gap must keep a bar from touching the
            // next slot.
            EXPECT_LT(bars[i].x + bars[i].width, area.left + slot * (i + 1));
        }
    }
}

TEST(ChartGeometry, LinePointsSitAtTheMiddleOfTheBarsSlots) {
    // The top is 10 and the height is 100, so shares 0, 0.5 and 1 on an axis top of 1 land at y
    // 110, 60 and 10.
    const PlotArea area{0, 10, 300, 100};
    const std::vector<double> shares{0, 0.5, 1};
    const std::vector<ChartPoint> points = slotPoints(shares, 1, area);
    // The bars use a different gap (0.2), so a point sits at the middle of its bar whatever the
    // gap is.
    const std::vector<BarBox> bars = barLayout(shares, 1, area, 0.2);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, bars[i].x + bars[i].width / 2);
        EXPECT_DOUBLE_EQ(points[i].y, bars[i].y);
    }
    EXPECT_DOUBLE_EQ(points[0].y, 110);
    EXPECT_DOUBLE_EQ(points[1].y, 60);
    EXPECT_DOUBLE_EQ(points[2].y, 10);
    EXPECT_TRUE(barLayout({}, 1, area, 0.2).empty());
    EXPECT_TRUE(slotPoints({}, 1, area).empty());
}

TEST(ChartGeometry, LabelledSlotsAreEvenlySpacedAndIncludeTheLast) {
    const struct {
        std::size_t count;
        std::size_t maxLabels;
    } cases[] = {{1, 14}, {5, 14}, {14, 14}, {15, 14}, {30, 14}, {365, 14}, {100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " slots, " + std::to_string(c.maxLabels));
        const std::vector<bool> labelled = labelledSlots(c.count, c.maxLabels);
        ASSERT_EQ(labelled.size(), c.count);
        EXPECT_TRUE(labelled.back());
        std::size_t labels = 0;
        std::size_t lastGap = 0;
        // A value of count means no label has been seen yet; a lastGap of 0 means no gap has been
        // measured yet.
        std::size_t previous = c.count;
        for (std::size_t i = 0; i < c.count; ++i) {
            if (!labelled[i]) {
                continue;
            }
            ++labels;
            if (previous != c.count) {
                // every gap between labels the same
                if (lastGap != 0) {
                    EXPECT_EQ(i - previous, lastGap);
                }
                lastGap = i - previous;
            }
            previous = i;
        }
        EXPECT_LE(labels, c.maxLabels);
        // no more gaps than needed: everything labelled when it fits
        if (c.count <= c.maxLabels) {
            EXPECT_EQ(labels, c.count);
        } else {
            // With too many slots, at least half of maxLabels must still show. For 15 slots and 14
            // labels, a gap of 2 (0, 2, …, 14) gives 8 labels and passes.
            EXPECT_GE(labels, c.maxLabels / 2);
        }
    }
}

}  // namespace
