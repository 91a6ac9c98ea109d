// The slot table: one row per indicator slot, in slot order.
#include "ui/slot_table.h"

#include "ui/test_window_ids.h"

namespace {

// Group box names, one per panel, shared by every row of that panel so each row's groupBox points
// at the same string.
constexpr const char* kSingle1 = "Single - Panel 1";
constexpr const char* kSingle2 = "Single - Panel 2";
constexpr const char* kTwin1 = "Twin - Panel 1";
constexpr const char* kTwin2 = "Twin - Panel 2";
constexpr const char* kTrim = "Trim - Panel";
constexpr const char* kGear = "LND-Gear - Panel";
constexpr const char* kQuadrant = "Power Quadrant";

using K = SlotKind;

// Row n is slot n. Labels as the panel reads: the window writes "ALTERNATOR" over two lines of
// the single panel ("ALTERN", "ATOR"), and spans "MAG L.", "FUEL BOOST", ... over two columns
// of the twin panels, whose own labels say "LEFT" or "RIGHT".
constexpr SlotRow kSlots[kSlotCount] = {
    {0, 18, 2000, kTwoWayVerticalPictures, kSingle1, "BATT MASTER", K::TwoWayVertical},
    {1, 18, 2001, kTwoWayVerticalPictures, kSingle1, "ALTERNATOR", K::TwoWayVertical},
    {2, 18, 2002, kTwoWayVerticalPictures, kSingle1, "RADIO MASTER", K::TwoWayVertical},
    {3, 18, 2003, kTwoWayVerticalPictures, kSingle1, "MAG LEFT", K::TwoWayVertical},
    {4, 18, 2004, kTwoWayVerticalPictures, kSingle1, "MAG RIGHT", K::TwoWayVertical},
    {5, 18, 2005, kTwoWayVerticalPictures, kSingle1, "STARTER", K::TwoWayVertical},
    {6, 18, 2006, kTwoWayVerticalPictures, kSingle1, "FUEL PUMP", K::TwoWayVertical},
    {7, 19, 2020, kTwoWayVerticalPictures, kSingle2, "NAV", K::TwoWayVertical},
    {8, 19, 2021, kTwoWayVerticalPictures, kSingle2, "LIGHTS STROBE", K::TwoWayVertical},
    {9, 19, 2022, kTwoWayVerticalPictures, kSingle2, "LANDING", K::TwoWayVertical},
    {10, 19, 2023, kTwoWayVerticalPictures, kSingle2, "PITOT HEAT", K::TwoWayVertical},
    {11, 19, 2024, kTwoWayVerticalPictures, kSingle2, "ALT STAT AIR", K::TwoWayVertical},
    {12, 19, 2025, kThreeWayVerticalPictures, kSingle2, "COWL FLAPS", K::ThreeWayVertical},
    {13, 19, 2026, kSelectorPictures, kSingle2, "FUEL SELECTOR", K::Selector},
    {14, 16, 2100, kTwoWayVerticalPictures, kTwin1, "BATT MASTER", K::TwoWayVertical},
    {15, 16, 2101, kTwoWayVerticalPictures, kTwin1, "ALTERNATOR LEFT", K::TwoWayVertical},
    {16, 16, 2102, kTwoWayVerticalPictures, kTwin1, "ALTERNATOR RIGHT", K::TwoWayVertical},
    {17, 16, 2103, kTwoWayVerticalPictures, kTwin1, "RADIO MASTER", K::TwoWayVertical},
    {18, 16, 2104, kTwoWayVerticalPictures, kTwin1, "MAG L. LEFT", K::TwoWayVertical},
    {19, 16, 2105, kTwoWayVerticalPictures, kTwin1, "MAG L. RIGHT", K::TwoWayVertical},
    {20, 16, 2106, kThreeWayHorizontalPictures, kTwin1, "STARTER", K::ThreeWayHorizontal},
    {21, 16, 2107, kTwoWayVerticalPictures, kTwin1, "MAG R. LEFT", K::TwoWayVertical},
    {22, 16, 2108, kTwoWayVerticalPictures, kTwin1, "MAG R. RIGHT", K::TwoWayVertical},
    {23, 16, 2109, kTwoWayVerticalPictures, kTwin1, "FUEL BOOST LEFT", K::TwoWayVertical},
    {24, 16, 2110, kTwoWayVerticalPictures, kTwin1, "FUEL BOOST RIGHT", K::TwoWayVertical},
    {25, 17, 2120, kTwoWayVerticalPictures, kTwin2, "NAV", K::TwoWayVertical},
    {26, 17, 2121, kTwoWayVerticalPictures, kTwin2, "LIGHTS STROBE", K::TwoWayVertical},
    {27, 17, 2122, kTwoWayVerticalPictures, kTwin2, "LANDING", K::TwoWayVertical},
    {28, 17, 2123, kTwoWayVerticalPictures, kTwin2, "PITOT HEAT", K::TwoWayVertical},
    {29, 17, 2124, kTwoWayVerticalPictures, kTwin2, "ALT STAT AIR", K::TwoWayVertical},
    {30, 17, 2125, kThreeWayVerticalPictures, kTwin2, "COWL FLAPS LEFT", K::ThreeWayVertical},
    {31, 17, 2126, kThreeWayVerticalPictures, kTwin2, "COWL FLAPS RIGHT", K::ThreeWayVertical},
    {32, 17, 2127, kThreeWayVerticalPictures, kTwin2, "FUEL SELECTOR LEFT", K::ThreeWayVertical},
    {33, 17, 2128, kThreeWayVerticalPictures, kTwin2, "FUEL SELECTOR RIGHT", K::ThreeWayVertical},
    {34, 24, kRudderTrimPictureId, kDialPictures, kTrim, "RUDDER TRIM", K::RudderTrim},
    {35, 24, kElevatorTrimPictureId, kTrimDirectionPictures, kTrim, "ELEV TRIM", K::ElevatorTrim},
    {36, 99, 2300, kLampPictures, kGear, "WARN HORN", K::Lamp},
    {37, 99, 2301, kTwoWayVerticalPictures, kGear, "HANDLE", K::TwoWayVertical},
    {38, 99, 2312, kThreeWayVerticalPictures, kGear, "FLAPS", K::ThreeWayVertical},
    {39, 99, 2313, kLampPictures, kGear, "PARKBRAKE", K::Lamp},
    {40, 98, kFirstChannelReadoutId + 0, kNoPictureFamily, kQuadrant, "THROTTLE 1",
     K::AnalogueChannel},
    {41, 98, kFirstChannelReadoutId + 1, kNoPictureFamily, kQuadrant, "THROTTLE 2",
     K::AnalogueChannel},
    {42, 98, kFirstChannelReadoutId + 2, kNoPictureFamily, kQuadrant, "PROPELLER 1",
     K::AnalogueChannel},
    {43, 98, kFirstChannelReadoutId + 3, kNoPictureFamily, kQuadrant, "PROPELLER 2",
     K::AnalogueChannel},
    {44, 98, kFirstChannelReadoutId + 4, kNoPictureFamily, kQuadrant, "MIXTURES 1",
     K::AnalogueChannel},
    {45, 98, kFirstChannelReadoutId + 5, kNoPictureFamily, kQuadrant, "MIXTURES 2",
     K::AnalogueChannel},
    {46, 98, kTogaPictureId, kLampPictures, kQuadrant, "TOGA", K::Lamp},
};

// Value words indexed by the slot's value: value 0 is the first word, so a ThreeWayVertical value
// of 1 reads "middle" and a Lamp value of 1 reads "lit".
constexpr const char* kTwoWayVertical[] = {"down", "up"};
constexpr const char* kThreeWayVertical[] = {"down", "middle", "up"};
constexpr const char* kThreeWayHorizontal[] = {"left", "middle", "right"};
// Four words for selector positions 0..3; the values 4..6 that the kind reserves for no position
// are at or past the count returned, so they have no word here.
constexpr const char* kSelector[] = {"9 o'clock", "half past 10", "12 o'clock", "half past 1"};
constexpr const char* kLamp[] = {"off", "lit"};

// N is deduced from the array's own type, so the count handed back always matches the list's
// length and a word added to a list needs no other change.
template <int N>
const char* const* words(const char* const (&list)[N], int& count) {
    count = N;
    return list;
}

}  // namespace

// No range check is made: the caller keeps slot within 0..kSlotCount - 1, and row n of kSlots is
// slot n, whose slot field holds n again.
const SlotRow& slotRow(int slot) {
    return kSlots[slot];
}

// Each of the eight kinds has its own case; the kinds with words return their list and set count
// through words, the others break out to the null result.
const char* const* slotValueWords(SlotKind kind, int& count) {
    switch (kind) {
        case K::TwoWayVertical:
            return words(kTwoWayVertical, count);
        case K::ThreeWayVertical:
            return words(kThreeWayVertical, count);
        case K::ThreeWayHorizontal:
            return words(kThreeWayHorizontal, count);
        case K::Selector:
            return words(kSelector, count);
        case K::Lamp:
            return words(kLamp, count);
        case K::RudderTrim:
        // These kinds show numbers rather than words: the rudder trim a dial and its number, the
        // elevator trim a direction picture and the counter, a channel a read-out and a bar.
        case K::ElevatorTrim:
        case K::AnalogueChannel:
            break;
    }
    // count is set to 0 with the null result, so a caller looping from 0 to count reads no words
    // for a numeric kind.
    count = 0;
    return nullptr;
}
