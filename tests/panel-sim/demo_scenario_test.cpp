// The built-in demo, run through the tool's own decoder: every indicator of the test window
// takes every value it can show, the modules are listed and the mainboard is named.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "protocol/stream_decoder.h"
#include "tests/support/protocol_fixture.h"
#include "tools/panel-sim/scenario.h"

namespace {

// Values each slot can show in the test window: pictures 0..n-1 of its image family, the
// rudder trim read-out 0..127, the fuel selector of command 19 0..6 (its picture shows 0..3).
int valuesShown(int slot) {
    // Slots not listed default to 2. By the comment above, 7 and 128 are the fuel selector's 0..6
    // and the read-out's 0..127. Analogue slots never reach here, because the slot test skips
    // them.
    switch (slot) {
        case 12:  // cowl flaps
        case 20:  // starter
        case 30:
        case 31:
        case 32:
        case 33:
        case 38:  // flaps
            return 3;
        case 13:
            return 7;
        case 34:
            return 128;
        default:
            return 2;  // two-position switches, lamps, the elevator trim pointer
    }
}

// Feeds the demo one record at a time and records what the report state shows after each record.
// Tests can then check everything the state passed through, not only where it ended.
class DemoScenarioTest : public ProtocolTest {
  protected:
    // An ASSERT failure here returns only from play; the calling test goes on with empty sets and
    // fails its own checks.
    void play() {
        const panelsim::Scenario demo = panelsim::demoScenario();
        ASSERT_FALSE(demo.records.empty());
        // Taken before the first record, so a change made by that record is counted.
        std::int32_t previousCounter = reportState().trimCounter;
        for (const panelsim::ScenarioRecord& record : demo.records) {
            // The sum of all delays, checked by the pacing test; 64 bits rule out overflow.
            totalMs += record.delayMs;
            longestMs = std::max(longestMs, record.delayMs);
            feed(record.bytes);
            const ReportState& state = reportState();
            // Sets keep distinct values only, so a later count is either 0 or 1.
            for (int s = 0; s < kSlotCount; ++s) {
                seen[s].insert(state.receivedSlots[s]);
            }
            for (int channel = 0; channel < kAnalogueChannelCount; ++channel) {
                // Kept with the full scale current at the time, because a raw value means
                // different things per resolution: 255 is full at 255 but not at 1023.
                channels[channel].insert(
                    {state.fullScale, state.receivedSlots[kFirstAnalogueSlot + channel]});
            }
            // Sticky flags that compare against the previous record only. A rise and fall within
            // one record that returns to the same counter is not seen.
            trimWentUp = trimWentUp || state.trimCounter > previousCounter;
            trimWentDown = trimWentDown || state.trimCounter < previousCounter;
            previousCounter = state.trimCounter;
        }
    }

    std::set<std::int16_t> seen[kSlotCount];
    std::set<std::pair<float, std::int16_t>> channels[kAnalogueChannelCount];
    bool trimWentUp = false;
    bool trimWentDown = false;
    std::uint64_t totalMs = 0;
    std::uint32_t longestMs = 0;
};

TEST_F(DemoScenarioTest, EverySlotTakesEveryValueTheWindowShows) {
    play();
    for (int s = 0; s < kSlotCount; ++s) {
        // Analogue slots are checked per resolution by the channel test instead.
        if (s >= kFirstAnalogueSlot && s < kFirstAnalogueSlot + kAnalogueChannelCount) {
            continue;
        }
        for (int value = 0; value < valuesShown(s); ++value) {
            EXPECT_EQ(seen[s].count(static_cast<std::int16_t>(value)), 1u)
                << "slot " << s << " never showed " << value;
        }
    }
}

TEST_F(DemoScenarioTest, TrimCounterGoesBothWaysAndEndsWhereItBegan) {
    play();
    EXPECT_TRUE(trimWentUp);
    EXPECT_TRUE(trimWentDown);
    EXPECT_EQ(reportState().trimCounter, 0) << "a looping demo would drift";
}

TEST_F(DemoScenarioTest, EveryChannelSweepsEachResolutionFromZeroToFullScale) {
    play();
    for (int channel = 0; channel < kAnalogueChannelCount; ++channel) {
        // Integer division makes the midpoints 127, 255 and 511.
        for (int full : {255, 511, 1023}) {
            const float scale = static_cast<float>(full);
            // The float key is built from the same integer as the stored full scale, so exact
            // matching in the set works.
            EXPECT_EQ(channels[channel].count({scale, 0}), 1u)
                << "channel " << channel << " at " << full;
            EXPECT_EQ(channels[channel].count({scale, static_cast<std::int16_t>(full)}), 1u)
                << "channel " << channel << " at " << full;
            EXPECT_EQ(channels[channel].count({scale, static_cast<std::int16_t>(full / 2)}), 1u)
                << "channel " << channel << " at " << full;
        }
    }
}

TEST_F(DemoScenarioTest, ModulesAreListedAndTheMainboardNamed) {
    play();
    const std::vector<std::string> expected = {
        "v3  -  ORVAN ZR8 Kestrel Modul 1", "v3  -  ORVAN ZR8 Kestrel Modul 2",
        "v2  -  ORVAN ZR8 Swift Modul 1",   "v2  -  ORVAN ZR8 Swift Modul 2",
        "v4  -  ORVAN ZR8 Trim Modul",      "v1  -  Unknown I2C Device",
        "v1  -  ORVAN ZR8 HOBBS Modul",     "v5  -  ORVAN ZR8 PowerQuadrant Modul",
        "v2  -  ORVAN ZR8 LDG Gear Modul",
    };
    // Compared as a vector, so the order in which the demo lists modules matters too.
    EXPECT_EQ(moduleLines(), expected);
    // The number first, then the identification that replaces it.
    std::vector<std::string> mainboard;
    // Keeps the screen's setItemText calls whose arguments include 1002, taken here as the
    // mainboard's item. There must be exactly two: the number "133" first, then the
    // identification.
    for (const std::string& operation : screen.logOf("setItemText(")) {
        if (operation.find(", 1002, ") != std::string::npos) {
            mainboard.push_back(operation);
        }
    }
    ASSERT_EQ(mainboard.size(), 2u);
    EXPECT_NE(mainboard[0].find("\"133\""), std::string::npos) << mainboard[0];
    EXPECT_EQ(mainboardText(), "17A-3-5");
}

// Keeps the whole demo between 3 and 10 s, with no single pause above 500 ms.
TEST_F(DemoScenarioTest, PacedForAPersonToWatch) {
    play();
    EXPECT_GE(totalMs, 3000u);
    EXPECT_LE(totalMs, 10000u);
    EXPECT_LE(longestMs, 500u);
}

}  // namespace
