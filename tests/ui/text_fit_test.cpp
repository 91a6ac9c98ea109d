// Growing a control's box for its text, and keeping the grown box inside its group box.
#include <gtest/gtest.h>

#include "ui/text_fit.h"

namespace {

struct InsideCase {
    const char* what;
    Span box;
    Span limits;
    Span want;
};

TEST(KeepInside, MovesABoxBackAcrossTheEdgeItCrossedAndLeavesOthersAlone) {
    const InsideCase cases[] = {
        {"inside", {20, 30}, {10, 60}, {20, 30}},
        {"touching both edges", {10, 60}, {10, 60}, {10, 60}},
        {"across the right edge", {50, 30}, {10, 60}, {40, 30}},
        {"across the left edge", {5, 30}, {10, 60}, {10, 30}},
        {"wider than the inside", {0, 90}, {10, 60}, {10, 60}},
    };
    for (const InsideCase& c : cases) {
        const Span got = keepInside(c.box, c.limits);
        EXPECT_EQ(got.left, c.want.left) << c.what;
        EXPECT_EQ(got.width, c.want.width) << c.what;
    }
}

}  // namespace
