/*
 * Builds a flat list of coverage items, slot by slot, and marks them seen as decoded report states
 * arrive. The constructor lays each slot's items out one after another and records the index of
 * the first in firstItem_, so an item is found as firstItem_[slot] plus an offset that depends on
 * the slot's kind. observe() compares each state with the slot values and trim counter it kept
 * from the last call, marks items through see(), then hands out in newlySeen each item that is
 * seen and required and not yet handed out. Whether an item is required is decided afresh on each
 * query, from the module demands and the announced flags that observe() refreshes from the
 * registry.
 */
#include "monitor/coverage/coverage_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "monitor/catalog/slot_catalog.h"

namespace {

constexpr const char* kStepUp = "step +1";
constexpr const char* kStepDown = "step -1";
constexpr const char* kMinimum = "minimum";
constexpr const char* kFullScale = "full scale";
// The rudder trim's upper end; its two items are the values 0 and this one, matched exactly in
// observe().
constexpr std::int16_t kRudderTrimEnd = 127;

bool inCatalog(int slot) {
    return slot >= 0 && slot < kSlotCount;
}

// The words of the values that a slot's items stand for, in item order.
std::vector<std::string> itemValues(int slot) {
    // The order returned here fixes the offsets observe() uses: for the trims and channels offset
    // 0 is "0", "step +1" or "minimum" and offset 1 the other item, and for list kinds the offset
    // is the value itself.
    const SlotKind kind = slotInfo(slot).kind;
    switch (kind) {
        case SlotKind::RudderTrim:
            return {"0", std::to_string(kRudderTrimEnd)};
        case SlotKind::ElevatorTrim:
            return {kStepUp, kStepDown};
        case SlotKind::AnalogueChannel:
            return {kMinimum, kFullScale};
        default:
            break;
    }
    std::vector<std::string> values;
    // List kinds get one item per value 0..slotValueCount-1, so value 2 of a three-way switch is
    // item first+2; a kind whose count is 0 gets no items here.
    for (int value = 0; value < slotValueCount(kind); ++value) {
        values.push_back(switchValueText(kind, static_cast<std::int16_t>(value)));
    }
    return values;
}

}  // namespace

CoverageTracker::CoverageTracker() : CoverageTracker(ReportState{}) {}

CoverageTracker::CoverageTracker(const ReportState& atStart)
    : previousTrimCounter_(atStart.trimCounter) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Recorded before the slot's items are appended, so it is the index of the slot's first
        // item; a slot with no items shares this index with the next slot's first item.
        firstItem_[slot] = static_cast<int>(items_.size());
        for (std::string& value : itemValues(slot)) {
            CoverageItem item;
            item.slot = slot;
            item.value = std::move(value);
            items_.push_back(std::move(item));
        }
        // Baseline for the change tests in observe(); with the default constructor it is whatever
        // a default ReportState holds.
        previousSlots_[slot] = atStart.receivedSlots[slot];
    }
    // One flag per item, sized only once every item exists; observe() sets an item's flag when it
    // hands it out, so each item appears in newlySeen at most once.
    reported_.assign(items_.size(), false);
}

void CoverageTracker::setModuleDemands(const ModuleDemand (&demands)[kModuleTypeCount]) {
    std::copy(std::begin(demands), std::end(demands), std::begin(demands_));
    demandsSet_ = true;
}

// Only the first sighting sets the time, so firstSeenSeconds stays at the earliest observe() that
// saw the item.
void CoverageTracker::see(int item, double seconds) {
    CoverageItem& entry = items_[static_cast<std::size_t>(item)];
    if (!entry.seen) {
        entry.seen = true;
        entry.firstSeenSeconds = seconds;
    }
}

void CoverageTracker::judgeChannel(int slot, std::int16_t value, float fullScale, double seconds) {
    const double full = static_cast<double>(fullScale);
    // A value of -1 (not reported yet) or any other negative value, or an unusable full scale,
    // marks nothing.
    if (value < 0 || !std::isfinite(full) || full <= 0.0) {
        return;
    }
    // Compares value*100 with the percentages of full scale without dividing: with full scale
    // 1000, value 20 gives 2000 <= 2000 and counts as minimum, and value 980 gives 98000 >= 98000
    // and counts as full scale, as does anything above it.
    const double percent = static_cast<double>(value) * 100.0;
    if (percent <= 2.0 * full) {
        see(firstItem_[slot], seconds);
    }
    if (percent >= 98.0 * full) {
        see(firstItem_[slot] + 1, seconds);
    }
}

void CoverageTracker::observe(const ReportState& state, const ModuleRegistry& registry,
                              double seconds, std::vector<int>& newlySeen) {
    newlySeen.clear();
    for (int type = 0; type < kModuleTypeCount; ++type) {
        // Refreshed on every call, so required() follows the latest registry; a module that
        // announces late makes items it showed earlier required.
        announced_[type] = registry.entries[type].present != 0;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int16_t value = state.receivedSlots[slot];
        // previousSlots_ is updated for every slot whatever its kind, so the next call's change
        // test compares against this state.
        const bool changed = value != previousSlots_[slot];
        previousSlots_[slot] = value;
        const int first = firstItem_[slot];
        const SlotKind kind = slotInfo(slot).kind;
        switch (kind) {
            case SlotKind::RudderTrim:
                // Only the exact ends count; a value in between marks nothing.
                if (value == 0 || value == kRudderTrimEnd) {
                    see(first + (value == 0 ? 0 : 1), seconds);
                }
                break;
            case SlotKind::ElevatorTrim:
                // The slot alone shows a change of direction; the counter below shows every step.
                if (changed && (value == 0 || value == 1)) {
                    // Slot value 1 marks step +1 (offset 0) and value 0 marks step -1 (offset 1),
                    // but only on the call where the slot changed.
                    see(first + (value == 1 ? 0 : 1), seconds);
                }
                break;
            case SlotKind::AnalogueChannel:
                // Judged only on a change, so the full-scale value used is the one carried by the
                // state that brought this value.
                if (changed) {
                    judgeChannel(slot, value, state.fullScale, seconds);
                }
                break;
            default:
                // For list kinds the value is the offset, so -1 or a value without a word, such as
                // the selector's 4..6, marks nothing.
                if (value >= 0 && value < slotValueCount(kind)) {
                    see(first + value, seconds);
                }
                break;
        }
    }
    // The counter wraps around, so the direction is that of the shorter way round.
    const auto step = static_cast<std::uint32_t>(state.trimCounter) -
                      static_cast<std::uint32_t>(previousTrimCounter_);
    previousTrimCounter_ = state.trimCounter;
    // A counter that did not move marks no step, so repeated states with the same counter add
    // nothing.
    if (step != 0) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (slotInfo(slot).kind == SlotKind::ElevatorTrim) {
                // The unsigned difference gives the direction: counter 5 to 6 gives 1, below
                // 0x80000000, so step +1; 6 to 5 gives 0xFFFFFFFF, so step -1. Each elevator trim
                // slot gets the step.
                see(firstItem_[slot] + (step < 0x80000000u ? 0 : 1), seconds);
            }
        }
    }
    // Runs over all items, not just those marked in this call, so an item seen earlier is handed
    // out once its module becomes required.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!reported_[i] && items_[i].seen && required(items_[i])) {
            reported_[i] = true;
            newlySeen.push_back(static_cast<int>(i));
        }
    }
}

bool CoverageTracker::required(const CoverageItem& item) const {
    // An item whose slot is outside the catalog, or whose module type is outside the module table,
    // is never required.
    if (!inCatalog(item.slot)) {
        return false;
    }
    const int type = slotInfo(item.slot).moduleType;
    if (type < 0 || type >= kModuleTypeCount) {
        return false;
    }
    // With no demands set every entry is zero-initialised, which is IfAnnounced, so requiredness
    // then follows the announced flags alone.
    switch (demands_[type]) {
        case ModuleDemand::Always:
            return true;
        case ModuleDemand::Never:
            return false;
        case ModuleDemand::IfAnnounced:
            break;
    }
    return announced_[type];
}

// Re-evaluates required() for every item, so the count moves as announcements or demands change.
int CoverageTracker::requiredCount() const {
    int count = 0;
    for (const CoverageItem& item : items_) {
        count += required(item) ? 1 : 0;
    }
    return count;
}

int CoverageTracker::seenRequiredCount() const {
    int count = 0;
    for (const CoverageItem& item : items_) {
        count += item.seen && required(item) ? 1 : 0;
    }
    return count;
}

bool CoverageTracker::complete() const {
    // Without demands, nothing required means not complete, so a panel that announced nothing
    // cannot pass; with demands set, zero required items counts as complete.
    return (demandsSet_ || requiredCount() > 0) && seenRequiredCount() == requiredCount();
}

std::string coverageItemName(const CoverageItem& item) {
    const std::string slot =
        inCatalog(item.slot) ? slotName(item.slot) : "slot " + std::to_string(item.slot);
    return slot + ": " + item.value;
}

std::string progressLine(int metCount, int requiredCount, const std::string& itemName) {
    char count[48];
    // %3d pads the met count to three columns, so 12 of 95 prints "[ 12/95] ".
    std::snprintf(count, sizeof count, "[%3d/%d] ", metCount, requiredCount);
    return count + itemName;
}

std::string coverageProgressLine(int seenCount, int requiredCount, const CoverageItem& item) {
    return progressLine(seenCount, requiredCount, coverageItemName(item));
}

std::vector<std::string> coverageProgressLines(const CoverageTracker& tracker,
                                               const std::vector<int>& newlySeen) {
    const std::vector<CoverageItem>& items = tracker.items();
    const int required = tracker.requiredCount();
    // seenRequiredCount() already includes this batch, so the count starts below it and rises by
    // one per listed item.
    int count = tracker.seenRequiredCount() - static_cast<int>(newlySeen.size());
    std::vector<std::string> lines;
    for (int index : newlySeen) {
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
            continue;
        }
        ++count;
        lines.push_back(
            coverageProgressLine(count, required, items[static_cast<std::size_t>(index)]));
    }
    return lines;
}
