// The coverage verdict with a profile.
#include "monitor/coverage/profile_verdict.h"

void applyProfile(CoverageTracker& tracker, const PanelProfile& profile) {
    // Every module type starts at Never, so a type the profile does not list owes nothing; listed
    // types outside the table are skipped.
    ModuleDemand demands[kModuleTypeCount];
    for (ModuleDemand& demand : demands) {
        demand = ModuleDemand::Never;
    }
    for (const ProfileModule& module : profile.modules) {
        if (module.type >= 0 && module.type < kModuleTypeCount) {
            demands[module.type] =
                module.optional ? ModuleDemand::IfAnnounced : ModuleDemand::Always;
        }
    }
    // This also marks the tracker as having demands, so its complete() no longer needs an
    // announced module.
    tracker.setModuleDemands(demands);
}

namespace {

bool met(const ProfileItem& item) {
    return item.required() && item.passed();
}

// Looks only at the first item of the type in previous; a type absent there counts as not met
// before, so its item shows as new progress.
bool metBefore(const std::vector<ProfileItem>& previous, int type) {
    for (const ProfileItem& item : previous) {
        if (item.type == type) {
            return met(item);
        }
    }
    return false;
}

}  // namespace

CheckCount checkCount(const CoverageTracker& tracker, const std::vector<ProfileItem>& items) {
    // Starts from the tracker's coverage counts and adds the profile items that are required, and
    // those that are both required and passed.
    CheckCount count{tracker.seenRequiredCount(), tracker.requiredCount()};
    for (const ProfileItem& item : items) {
        count.required += item.required() ? 1 : 0;
        count.met += met(item) ? 1 : 0;
    }
    return count;
}

std::vector<ProgressItem> checkProgress(const CoverageTracker& tracker,
                                        const std::vector<ProfileItem>& previous,
                                        const std::vector<ProfileItem>& items,
                                        const std::vector<int>& newlySeen, double seconds) {
    std::vector<ProgressItem> progress;
    for (const ProfileItem& item : items) {
        if (met(item) && !metBefore(previous, item.type)) {
            // A module item takes the given time; its counts are filled in below.
            progress.push_back({profileItemName(item), seconds, 0, 0});
        }
    }
    const std::vector<CoverageItem>& values = tracker.items();
    for (const int index : newlySeen) {
        if (index >= 0 && static_cast<std::size_t>(index) < values.size()) {
            const CoverageItem& value = values[static_cast<std::size_t>(index)];
            progress.push_back({coverageItemName(value), value.firstSeenSeconds, 0, 0});
        }
    }
    const CheckCount count = checkCount(tracker, items);
    // Numbers the new entries so the last equals count.met: with 40 met and 3 new entries they get
    // 38, 39 and 40.
    int number = count.met - static_cast<int>(progress.size());
    for (ProgressItem& entry : progress) {
        entry.met = ++number;
        entry.required = count.required;
    }
    return progress;
}

bool profileCheckComplete(const CoverageTracker& tracker, const std::vector<ProfileItem>& items) {
    return profilePassed(items) && tracker.seenRequiredCount() == tracker.requiredCount();
}
