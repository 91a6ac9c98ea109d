// Comparing the decoder's state before and after each byte.
#include "monitor/events/event_tracker.h"

#include <algorithm>

#include "monitor/catalog/slot_catalog.h"
#include "protocol/wire_format.h"

// Until reset() the baseline is "no value" for every slot and "not announced" (-1) for every
// module, so a first afterByte() reports every slot whose value differs from kNoSlotValue and
// every module present.
EventTracker::EventTracker() {
    std::fill(std::begin(slots_), std::end(slots_), kNoSlotValue);
    std::fill(std::begin(versions_), std::end(versions_), std::int16_t{-1});
    record_.reserve(kMaxRawBytes);
}

// Takes the decoder's current state as the baseline, so later afterByte() calls report only
// changes made after this point.
void EventTracker::reset(const char* mainboardText) {
    const ReportState& state = reportState();
    std::copy(std::begin(state.receivedSlots), std::end(state.receivedSlots), slots_);
    trimCounter_ = state.trimCounter;
    fullScale_ = state.fullScale;
    const ModuleRegistry& registry = moduleRegistry();
    for (int type = 0; type < kModuleTypeCount; ++type) {
        versions_[type] = registry.entries[type].present != 0 ? registry.entries[type].version : -1;
    }
    mainboard_ = mainboardText;
    record_.clear();
}

void EventTracker::noteRawByte(std::uint8_t byte) {
    // A byte that opens a record starts a new raw record; otherwise the record keeps the latest
    // kMaxRawBytes bytes by dropping the oldest.
    if (wire::opensRecord(byte)) {
        record_.clear();
    }
    if (record_.size() == kMaxRawBytes) {
        record_.erase(record_.begin());
    }
    record_.push_back(byte);
}

MonitorEvent EventTracker::started(MonitorEventKind kind, double seconds) const {
    MonitorEvent event;
    event.kind = kind;
    event.seconds = seconds;
    event.raw = record_;
    return event;
}

void EventTracker::afterByte(std::uint8_t byte, double seconds, const char* mainboardText,
                             std::vector<MonitorEvent>& events) {
    noteRawByte(byte);
    const ReportState& state = reportState();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int16_t value = state.receivedSlots[slot];
        // The trim direction slot is also reported when only the counter moved, e.g. two steps in
        // the same direction leave the direction value as it was.
        const bool trimStep = slot == wire::kTrimDirectionSlot && state.trimCounter != trimCounter_;
        if (value == slots_[slot] && !trimStep) {
            continue;
        }
        MonitorEvent event = started(MonitorEventKind::Slot, seconds);
        event.slot = slot;
        if (slot == wire::kTrimDirectionSlot) {
            event.oldValue = trimCounter_;
            event.newValue = state.trimCounter;
        } else {
            event.oldValue = slots_[slot];
            event.newValue = value;
        }
        // The old text is made with the previous counter and full scale, the new text with the
        // current ones.
        event.oldText = slotValueText(slot, slots_[slot], trimCounter_, fullScale_);
        event.newText = slotValueText(slot, value, state.trimCounter, state.fullScale);
        slots_[slot] = value;
        events.push_back(std::move(event));
    }
    // Stored only after the loop, so every slot compared for this byte used the previous counter
    // and full scale.
    trimCounter_ = state.trimCounter;
    fullScale_ = state.fullScale;

    const ModuleRegistry& registry = moduleRegistry();
    for (int type = 0; type < kModuleTypeCount; ++type) {
        const ModuleEntry& entry = registry.entries[type];
        // A module that is not present counts as version -1, the same marker the baseline uses.
        const std::int16_t version = entry.present != 0 ? entry.version : std::int16_t{-1};
        if (version == versions_[type]) {
            continue;
        }
        // Recorded even when the module was forgotten, so a later announcement is reported again.
        versions_[type] = version;
        if (version < 0) {
            continue;  // forgotten, not announced
        }
        MonitorEvent event = started(MonitorEventKind::Module, seconds);
        event.moduleType = type;
        event.version = version;
        event.moduleName = entry.name;
        events.push_back(std::move(event));
    }

    // Each change of the mainboard read-out produces one event carrying the new text.
    if (mainboardText != mainboard_) {
        mainboard_ = mainboardText;
        MonitorEvent event = started(MonitorEventKind::Mainboard, seconds);
        event.mainboard = mainboardText;
        events.push_back(std::move(event));
    }
}
