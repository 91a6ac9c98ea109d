// The terminal's verdict lines, read from the run's record.
#include "monitor/coverage/verdict_text.h"

#include "monitor/coverage/decimal_text.h"
#include "text/user_text.h"

namespace {

// Returns the head line first, then each missing name indented by two spaces; an empty list gives
// the head line alone.
std::vector<std::string> withMissing(std::string head, const std::vector<std::string>& missing) {
    std::vector<std::string> lines = {std::move(head)};
    for (const std::string& name : missing) {
        lines.push_back("  " + name);
    }
    return lines;
}

std::vector<std::string> valueLines(const SessionReport& report, const std::string& time) {
    const int required = report.requiredItems();
    // Checked before the missing names, so a run that owes nothing fails with its own line instead
    // of passing as "all 0 items".
    if (required == 0) {
        return {"FAIL: no module with switches, trims or levers announced itself after " + time};
    }
    // Any profile items that did not pass are listed ahead of the coverage entries that failed, in
    // the order failedItemNames() builds.
    const std::vector<std::string> missing = failedItemNames(report);
    if (missing.empty()) {
        return {"PASS: all " + std::to_string(required) + " items seen in " + time};
    }
    // For example, 3 names missing of 95 owed after "30.0 s" give "FAIL: 3 of 95 items not seen
    // after 30.0 s:" followed by the three indented names.
    return withMissing("FAIL: " + std::to_string(missing.size()) + " of " +
                           std::to_string(required) + " items not seen after " + time + ":",
                       missing);
}

// The profile's modules count as items beside the values, so the total is the verdict's.
std::vector<std::string> profileLines(const SessionReport& report, const RunVerdict& verdict,
                                      const std::string& time) {
    const int values = report.requiredItems();
    // The verdict's total covers the profile's modules and the values, so the modules are the
    // difference: a total of 112 with 103 values gives 9 modules.
    const int modules = verdict.required - values;
    const std::string total = std::to_string(verdict.required);
    const std::vector<std::string> missing = failedItemNames(report);
    // There is no zero check here: with a profile the verdict's total decides, and an empty
    // missing list is a PASS.
    if (missing.empty()) {
        return {"PASS: all " + total + " items met in " + time + " (" + std::to_string(modules) +
                " modules of profile " + userJsonString(report.profile.name) + ", " +
                std::to_string(values) + " values)"};
    }
    return withMissing("FAIL: " + std::to_string(missing.size()) + " of " + total +
                           " items not met after " + time + ":",
                       missing);
}

}  // namespace

std::vector<std::string> verdictTextLines(const SessionReport& report, const RunVerdict& verdict) {
    // One decimal place and a unit, as in "12.3 s"; the same text goes into every PASS and FAIL
    // line.
    const std::string time = fixedDecimal(report.seconds, 1) + " s";
    // A profile run decides which item lines are built; verdictLines() then puts any run problems
    // ahead of them.
    return verdictLines(verdict.problems, report.profile.run ? profileLines(report, verdict, time)
                                                             : valueLines(report, time));
}

// Profile items are gathered before coverage entries, so every verdict lists the failing modules
// before the values not seen.
std::vector<std::string> failedItemNames(const SessionReport& report) {
    std::vector<std::string> names;
    for (const ProfileItem& item : report.profile.items) {
        if (!item.passed()) {
            names.push_back(profileItemName(item) + ": " + profileItemProblem(item));
        }
    }
    for (const ReportItem& entry : report.coverage) {
        if (entry.failed()) {
            names.push_back(coverageItemName(entry.item));
        }
    }
    return names;
}

std::vector<std::string> verdictLines(const std::vector<RunProblem>& problems,
                                      const std::vector<std::string>& itemLines) {
    if (problems.empty()) {
        return itemLines;
    }
    std::vector<std::string> lines{"FAIL: " + problems[0].text};
    // The item lines are dropped entirely here, and any further problems too, not only the PASS
    // summary.
    if (problems[0].kind == "nothing received") {
        return lines;
    }
    for (std::size_t i = 1; i < problems.size(); ++i) {
        lines.push_back("  " + problems[i].text);
    }
    for (const std::string& line : itemLines) {
        // compare() with a length of 6 also works on lines shorter than 6; a PASS is reworded
        // because the run as a whole has already failed, while a FAIL item line is kept unchanged.
        const bool pass = line.compare(0, 6, "PASS: ") == 0;
        lines.push_back(pass ? "  items: " + line.substr(6) : line);
    }
    return lines;
}
