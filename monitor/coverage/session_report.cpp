// The report's data from the tracker and the registry, its file names, and writing the files.
#include "monitor/coverage/session_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// True only for exactly five characters that match ".html" when ASCII letters are lowered. ".HTML"
// and ".Html" match; ".htm" does not.
bool endsWithHtml(const std::string& extension) {
    if (extension.size() != 5) {
        return false;
    }
    std::string lower = extension;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == ".html";
}

}  // namespace

ReportItem reportItem(const CoverageItem& item, bool required) {
    ReportItem entry;
    entry.item = item;
    // An item that is not required keeps NotRequired whether it was seen or not.
    if (required) {
        entry.outcome = item.seen ? ItemOutcome::Pass : ItemOutcome::Fail;
    }
    return entry;
}

const char* itemOutcomeWord(ItemOutcome outcome) {
    switch (outcome) {
        case ItemOutcome::Pass:
            return "pass";
        case ItemOutcome::Fail:
            return "fail";
        default:
            return "not required";
    }
}

int SessionReport::requiredItems() const {
    int count = 0;
    for (const ReportItem& entry : coverage) {
        count += entry.required() ? 1 : 0;
    }
    return count;
}

int SessionReport::seenRequiredItems() const {
    int count = 0;
    for (const ReportItem& entry : coverage) {
        // Only required items can have the outcome Pass, so this counts the required items that
        // were seen.
        count += entry.outcome == ItemOutcome::Pass ? 1 : 0;
    }
    return count;
}

// owed is true when a profile ran or any value is required. met and required add the profile's
// required items to the required values. For example, 2 of 3 modules plus 98 of 100 values give
// met 100 of required 103.
RunVerdict runVerdict(const SessionReport& report) {
    RunVerdict verdict;
    verdict.coverageRun = report.coverageRun;
    verdict.owed = report.profile.run || report.requiredItems() > 0;
    for (const ProfileItem& item : report.profile.items) {
        verdict.required += item.required() ? 1 : 0;
        verdict.met += item.required() && item.passed() ? 1 : 0;
    }
    verdict.required += report.requiredItems();
    verdict.met += report.seenRequiredItems();
    for (const SessionReport::OutputAnswer& answer : report.outputTest) {
        ++verdict.steps;
        verdict.stepsSeen += answer.passed() ? 1 : 0;
    }
    verdict.problems = report.problems;
    return verdict;
}

void addCoverage(SessionReport& report, const CoverageTracker& tracker) {
    report.coverageRun = true;
    // Clearing first means a second call replaces the coverage rather than appending to it.
    report.coverage.clear();
    for (const CoverageItem& item : tracker.items()) {
        report.coverage.push_back(reportItem(item, tracker.required(item)));
    }
}

// Types are visited from 0 upward and those with present == 0 are skipped, which gives the
// ascending order.
std::vector<SessionReport::Module> announcedModules(const ModuleRegistry& registry) {
    std::vector<SessionReport::Module> modules;
    for (int type = 0; type < kModuleTypeCount; ++type) {
        const ModuleEntry& entry = registry.entries[type];
        if (entry.present == 0) {
            continue;
        }
        SessionReport::Module module;
        module.type = type;
        module.version = entry.version;
        // The name ends at its terminator or at the end of its array, whichever comes first.
        const char* end = std::find(entry.name, entry.name + kModuleNameSize, '\0');
        module.name.assign(entry.name, end);
        modules.push_back(std::move(module));
    }
    return modules;
}

std::string localIsoTime(std::time_t when) {
    const std::tm* localFields = std::localtime(&when);
    if (localFields == nullptr) {
        return "-";
    }
    // The fields are copied before gmtime() is called, because localtime() and gmtime() may return
    // the same static object.
    const std::tm local = *localFields;
    const std::tm* utcFields = std::gmtime(&when);
    if (utcFields == nullptr) {
        return "-";
    }
    const std::tm utc = *utcFields;
    // The two calendars differ by at most one day.
    int dayShift = local.tm_yday - utc.tm_yday;
    // Across a year end, tm_yday wraps. For example, local day 0 against UTC day 364 gives -364,
    // so the shift is taken from the years instead.
    if (local.tm_year != utc.tm_year) {
        dayShift = local.tm_year > utc.tm_year ? 1 : -1;
    }
    // The offset is in minutes. For example, local 14:03 against UTC 12:03 on the same day gives
    // 120, written as "+02:00".
    const int offset =
        dayShift * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
        return "-";
    }
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+',
                  std::abs(offset) / 60 % 100, std::abs(offset) % 60);
    return std::string(stamp) + zone;
}

// "out/run.json" gives itself and "out/run.html". "out/run.HTML" gives "out/run.json" and itself.
// "out/run.d/report" and "out/.hidden" have no extension, so ".html" is appended.
SessionReportPaths sessionReportPaths(const std::string& path) {
    // The extension starts at the last dot of the file name, unless that dot begins the name.
    const std::size_t nameStart =
        path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    if (hasExtension && endsWithHtml(path.substr(dot))) {
        return {stem + ".json", path};
    }
    return {path, stem + ".html"};
}
