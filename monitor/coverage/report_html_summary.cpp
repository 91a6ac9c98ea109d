// The reasons, the unit and the profile under the HTML report's banner.
#include "monitor/coverage/report_html_summary.h"

#include <vector>

#include "text/text_escape.h"
#include "text/user_text.h"

namespace {

// The items that failed, in the order a reader should look at them.
std::vector<std::string> failedItems(const SessionReport& report, bool nothingReceived) {
    std::vector<std::string> lines;
    // With nothing received every module and value is missing for that one reason.
    if (!nothingReceived) {
        // Profile items come first, then coverage values: each required profile item that did not
        // pass gives its name and problem.
        for (const ProfileItem& item : report.profile.items) {
            if (item.required() && !item.passed()) {
                lines.push_back(profileItemName(item) + ": " + profileItemProblem(item));
            }
        }
        for (const ReportItem& entry : report.coverage) {
            if (entry.failed()) {
                lines.push_back(coverageItemName(entry.item) + ": not seen");
            }
        }
    }
    // Output-test failures are listed even when nothing was received; an answer of 'n' reads as
    // not seen on the panel, any other failing answer as not answered.
    for (const SessionReport::OutputAnswer& answer : report.outputTest) {
        if (!answer.passed()) {
            lines.push_back("output test: " + answer.step + ": " +
                            (answer.answer == 'n' ? "not seen on the panel" : "not answered"));
        }
    }
    return lines;
}

std::string plural(int count, const char* word) {
    // Adds an "s" for every count but one: "0 items", "1 item", "2 items".
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string passedText(const RunVerdict& verdict) {
    std::string text;
    // Each part appears only for what was run: with coverage run and 3 output steps it reads
    // "Passed: all 12 items met; all 3 output-test steps seen."
    if (verdict.coverageRun) {
        text = "all " + plural(verdict.required, "item") + " met";
    }
    if (verdict.steps > 0) {
        text += (text.empty() ? "all " : "; all ") + plural(verdict.steps, "output-test step") +
                " seen";
    }
    // With neither part the line says nothing was checked.
    return text.empty() ? "Passed: nothing was checked in this session." : "Passed: " + text + ".";
}

std::string subjectHtml(const SessionReport& report) {
    const ProductionRecord& record = report.record;
    // An empty unit shows a dimmed "not given".
    std::string unit = record.unit.empty() ? std::string("<span class=\"dim\">not given</span>")
                                           : userMarkupText(record.unit);
    // An attempt above zero adds its number and attemptWord() after the unit.
    if (record.attempt > 0) {
        unit += " (attempt " + std::to_string(record.attempt) + ", " + attemptWord(record.attempt) +
                ")";
    }
    const std::string profile = report.profile.run ? userMarkupText(report.profile.name)
                                                   : std::string("<span class=\"dim\">none</span>");
    return "<p class=\"subject\"><b>Unit</b> " + unit +
           "</p>\n<p class=\"subject\"><b>Profile</b> " + profile + "</p>\n";
}

}  // namespace

std::string verdictSummaryHtml(const SessionReport& report) {
    std::string out = "<div class=\"reasons\">\n";
    for (const RunProblem& problem : report.problems) {
        out += "<p class=\"problem\">" + htmlText(problem.text) + "</p>\n";
    }
    // Only the first problem is tested, and only by its kind string; when it is "nothing
    // received", profile and coverage failures are left out of the list.
    const bool nothingReceived =
        !report.problems.empty() && report.problems[0].kind == "nothing received";
    if (nothingReceived) {
        out += "<p>No item could be met without a byte from the panel.</p>\n";
    }
    const std::vector<std::string> failed = failedItems(report, nothingReceived);
    // The passed line is written only when no item failed and the verdict passed, so a failed run
    // with nothing listed shows only its problems.
    if (!failed.empty()) {
        out += "<p>" + plural(static_cast<int>(failed.size()), "item") + " not met:</p>\n<ul>\n";
        for (const std::string& line : failed) {
            out += "<li>" + htmlText(line) + "</li>\n";
        }
        out += "</ul>\n";
    } else if (const RunVerdict verdict = runVerdict(report); verdict.passed()) {
        out += "<p class=\"passed\">" + htmlText(passedText(verdict)) + "</p>\n";
    }
    // The unit and profile lines follow the reasons block whatever the verdict.
    return out + "</div>\n" + subjectHtml(report);
}
