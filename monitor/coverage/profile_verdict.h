// The coverage check with an expected panel profile: which modules owe their items, and how the
// live check counts the profile's module items and the coverage items together.
#pragma once

#include <string>
#include <vector>

#include "monitor/coverage/coverage_tracker.h"
#include "monitor/profile/profile_check.h"

// Required modules owe their items from the start, optional ones once they announce
// themselves, every other module nothing.
void applyProfile(CoverageTracker& tracker, const PanelProfile& profile);

// How many items the check requires and how many of them are met: the profile's module items
// that count (every one but an optional module that stayed away) and the required coverage
// values. The progress counter and the verdict both count this way, so the counter's last line
// and the verdict name the same total.
struct CheckCount {
    int met = 0;
    int required = 0;
};
CheckCount checkCount(const CoverageTracker& tracker, const std::vector<ProfileItem>& items);

// What the progress display shows after an observe() at seconds: each module item met now that
// was not met in previous (the profile's items before), then each value in newlySeen, each with
// the count of items met so far, ending on checkCount(tracker, items).met. A module item is met
// at seconds, a value when it was first seen. Without a profile both lists of items are empty.
struct ProgressItem {
    std::string name;  // "module 16 ORVAN ZR8 Kestrel Modul 1, version 3 or later"
    double seconds = 0.0;
    int met = 0;
    int required = 0;
};
std::vector<ProgressItem> checkProgress(const CoverageTracker& tracker,
                                        const std::vector<ProfileItem>& previous,
                                        const std::vector<ProfileItem>& items,
                                        const std::vector<int>& newlySeen, double seconds);

// Every required profile item passed and every required coverage item was seen.
bool profileCheckComplete(const CoverageTracker& tracker, const std::vector<ProfileItem>& items);
