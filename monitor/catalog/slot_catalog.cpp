// The slot catalog: names and values of the indicator slots in words, over the slot table.
#include "monitor/catalog/slot_catalog.h"

#include <cstdio>

namespace {

using K = SlotKind;

std::string number(long long value) {
    return std::to_string(value);
}

}  // namespace

const SlotInfo& slotInfo(int slot) {
    return slotRow(slot);
}

std::string slotName(int slot) {
    const SlotInfo& info = slotInfo(slot);
    return std::string(info.groupBox) + " / " + info.label;
}

// A rudder-trim slot always has 128 values; for every other kind the count is the one
// slotValueWords reports through its out-parameter.
int slotValueCount(SlotKind kind) {
    if (kind == K::RudderTrim) {
        return 128;
    }
    int count = 0;
    slotValueWords(kind, count);
    return count;
}

// -1 shows as "-". A kind without a word table shows the plain number. With a table, a value
// outside 0..count-1 shows as, say, "no position (5)" when count is 3.
std::string switchValueText(SlotKind kind, std::int16_t value) {
    if (value == -1) {
        return "-";
    }
    int count = 0;
    const char* const* words = slotValueWords(kind, count);
    if (words == nullptr) {
        return number(value);
    }
    if (value < 0 || value >= count) {
        return "no position (" + number(value) + ")";
    }
    return words[value];
}

std::string slotValueText(int slot, std::int16_t value, std::int32_t trimCounter, float fullScale) {
    if (value == -1) {
        return "-";
    }
    const SlotKind kind = slotInfo(slot).kind;
    switch (kind) {
        case K::RudderTrim:
            return number(value);
        // 1 means "step +1" and 0 means "step -1", each followed by the counter. Any other value,
        // say 2, gives "no direction (2), counter N".
        case K::ElevatorTrim:
            if (value == 0 || value == 1) {
                return std::string(value == 1 ? "step +1" : "step -1") + ", counter " +
                       number(trimCounter);
            }
            return "no direction (" + number(value) + "), counter " + number(trimCounter);
        // Value 64 with fullScale 254 gives 64/254*127 = 32, printed as "32.0".
        case K::AnalogueChannel: {
            // The read-out's own arithmetic: the share of full scale times 127, kept as a float.
            const auto shown = static_cast<float>(static_cast<double>(value) /
                                                  static_cast<double>(fullScale) * 127.0);
            char text[64];
            std::snprintf(text, sizeof text, "%.1f", static_cast<double>(shown));
            return text;
        }
        default:
            return switchValueText(kind, value);
    }
}

// Walks the slot table in order and returns the group box of the first slot of that module type,
// or null when no slot has it.
const char* moduleGroupBox(int moduleType) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slotRow(slot).moduleType == moduleType) {
            return slotRow(slot).groupBox;
        }
    }
    return nullptr;
}
