// The indicator slots as the panel and the test window have them: for each slot the module
// whose reports set it, the control that shows it and its image family, the group box and the
// label a technician reads on the panel, and what kind of thing it is (which gives the words
// for its values). One table, read by the indicator display, the terminal monitor and the tests.
#pragma once

#include <cstdint>

#include "protocol/report_state.h"

enum class SlotKind : std::uint8_t {
    TwoWayVertical,      // 0 "down", 1 "up"
    ThreeWayVertical,    // 0 "down", 1 "middle", 2 "up"
    ThreeWayHorizontal,  // 0 "left", 1 "middle", 2 "right"
    Selector,            // four positions 0..3; 4..6 are no position
    Lamp,                // 0 "off", 1 "lit"
    RudderTrim,          // 0..127: a dial turned once every 12 steps, and the number
    ElevatorTrim,        // direction of the last step (0 lowered, 1 raised the trim counter)
    AnalogueChannel,     // 0..2047 against the full-scale value: a read-out and a bar
};

// Picture families: the run of pictures that shows a slot's values, one picture for "not reported
// yet" and then one per value (the indicator display knows where each run starts).
constexpr std::int16_t kNoPictureFamily = -1;  // an analogue channel: a read-out and a bar
constexpr std::int16_t kTwoWayVerticalPictures = 0;
constexpr std::int16_t kThreeWayVerticalPictures = 1;
constexpr std::int16_t kTwoWayHorizontalPictures = 2;
constexpr std::int16_t kThreeWayHorizontalPictures = 3;
constexpr std::int16_t kSelectorPictures = 4;  // four-position rotary selector
constexpr std::int16_t kLampPictures = 5;
constexpr std::int16_t kDialPictures = 6;           // a dial with one hand: the rudder trim
constexpr std::int16_t kTrimDirectionPictures = 7;  // direction of the last elevator-trim step
constexpr int kPictureFamilyCount = 8;

struct SlotRow {
    int slot;
    int moduleType;        // the module whose reports set the slot (16..19, 24, 98, 99)
    int controlId;         // the picture control; for an analogue channel its read-out
    std::int16_t family;   // picture family; kNoPictureFamily for an analogue channel
    const char* groupBox;  // "Single - Panel 1"
    const char* label;     // "BATT MASTER"; the two channels under one lever label numbered
    SlotKind kind;
};

// The slot's row; slot must be 0..kSlotCount - 1.
const SlotRow& slotRow(int slot);

// The words for the values of a switch, selector or lamp kind, in value order, and how many
// there are; null (and count 0) for the kinds whose values are numbers.
const char* const* slotValueWords(SlotKind kind, int& count);
