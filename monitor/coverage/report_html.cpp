// The session report as one self-contained HTML page: inline style, no scripts, nothing loaded.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "monitor/catalog/slot_catalog.h"
#include "monitor/coverage/decimal_text.h"
#include "monitor/coverage/report_html_summary.h"
#include "monitor/coverage/session_report.h"
#include "text/text_escape.h"

namespace {

// Inline rules for the classes the page's sections use, so the page loads nothing.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin-bottom:1em}"
    "th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left;vertical-align:top}"
    "th{background:#eee}"
    ".banner{font-size:2em;font-weight:bold;padding:.3em .8em;display:inline-block}"
    ".pass{background:#2e7d32;color:#fff}.fail{background:#c62828;color:#fff}"
    ".value{display:inline-block;margin-right:.8em}"
    ".missing{background:#ffcdd2;color:#b71c1c;font-weight:bold;padding:0 .3em}"
    ".dim{color:#777}"
    ".problem{font-size:1.3em;font-weight:bold;color:#b71c1c}"
    ".reasons{margin:.5em 0 1em}.reasons li{color:#b71c1c}.passed{font-weight:bold}"
    ".subject{margin:.2em 0}";

// Slots outside the catalog are gathered under one shared heading.
std::string groupBoxOf(int slot) {
    return slot >= 0 && slot < kSlotCount ? slotInfo(slot).groupBox : "Other slots";
}

std::string labelOf(int slot) {
    // Outside the catalog a slot is named by its number.
    return slot >= 0 && slot < kSlotCount ? slotInfo(slot).label : "slot " + std::to_string(slot);
}

// Text is inserted unescaped; callers pass escaped text or markup they built.
std::string row(const std::string& heading, const std::string& text) {
    return "<tr><th>" + heading + "</th><td>" + text + "</td></tr>\n";
}

// The answer is one character: 'y', 'n' and '?' get fixed words, and any other character is shown
// escaped as it is.
std::string answerText(char answer) {
    switch (answer) {
        case 'y':
            return "yes";
        case 'n':
            return "<span class=\"missing\">no</span>";
        case '?':
            return "<span class=\"dim\">not answered</span>";
        default:
            return htmlText(std::string(1, answer));
    }
}

std::string modulesSection(const SessionReport& report) {
    std::string out = "<h2>Modules</h2>\n";
    if (report.modules.empty()) {
        return out + "<p>No module announced itself.</p>\n";
    }
    out += "<table>\n<tr><th>Type</th><th>Module</th><th>Version</th></tr>\n";
    for (const SessionReport::Module& module : report.modules) {
        out += "<tr><td>" + std::to_string(module.type) + "</td><td>" + htmlText(module.name) +
               "</td><td>" + std::to_string(module.version) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

// The required items, one table per group box and one row per slot; the group boxes without a
// required item are named at the end.
std::string coverageSection(const SessionReport& report) {
    std::string out = "<h2>Coverage</h2>\n";
    // Without a coverage run the section is only a note, with no count or tables.
    if (!report.coverageRun) {
        return out + "<p>The coverage check was not run in this session.</p>\n";
    }
    const int required = report.requiredItems();
    const int seen = report.seenRequiredItems();
    out += "<p>" + std::to_string(seen) + " of " + std::to_string(required) +
           " values seen. Values not seen are <span class=\"missing\">marked</span>.</p>\n";
    // A table is opened only when the group box differs from the previous required entry, and a
    // row only when the slot differs, so entries of one slot that are not next to each other would
    // open a second row.
    std::string openGroup;
    int openSlot = -1;
    std::vector<std::string> unchecked;
    for (const ReportItem& entry : report.coverage) {
        const CoverageItem& item = entry.item;
        const std::string group = groupBoxOf(item.slot);
        // Items that are not required only note their group box, once each in order of first
        // appearance, for the line at the end; a group box that also has required items can appear
        // there too.
        if (!entry.required()) {
            if (std::find(unchecked.begin(), unchecked.end(), group) == unchecked.end()) {
                unchecked.push_back(group);
            }
            continue;
        }
        if (group != openGroup) {
            out += openGroup.empty() ? "" : "</td></tr>\n</table>\n";
            out += "<h3>" + htmlText(group) + "</h3>\n<table>\n";
            openGroup = group;
            // Reset so the first slot of the new table does not close a row the table's closing
            // already ended.
            openSlot = -1;
        }
        if (item.slot != openSlot) {
            out += openSlot == -1 ? "" : "</td></tr>\n";
            out += "<tr><th>" + htmlText(labelOf(item.slot)) + "</th><td>";
            openSlot = item.slot;
        }
        // A seen value carries a tooltip with its first-seen time to one decimal; a failed value
        // gets the missing highlight and no time.
        if (!entry.failed()) {
            out += "<span class=\"value\" title=\"first seen after " +
                   fixedDecimal(item.firstSeenSeconds, 1) + " s\">" + htmlText(item.value) +
                   "</span>";
        } else {
            out += "<span class=\"value missing\">" + htmlText(item.value) + "</span>";
        }
    }
    // Closes the last row and table, only when a required item opened them.
    out += openGroup.empty() ? "" : "</td></tr>\n</table>\n";
    if (!unchecked.empty()) {
        out += "<p class=\"dim\">Not checked, their modules did not announce themselves: ";
        for (std::size_t i = 0; i < unchecked.size(); ++i) {
            out += (i == 0 ? "" : ", ") + htmlText(unchecked[i]);
        }
        out += ".</p>\n";
    }
    return out;
}

std::string outputSection(const SessionReport& report) {
    std::string out = "<h2>Output test</h2>\n";
    // An empty answer list is read as the output test not having run.
    if (report.outputTest.empty()) {
        return out + "<p>The output test was not run in this session.</p>\n";
    }
    out += "<table>\n<tr><th>Step</th><th>Seen on the panel</th></tr>\n";
    for (const SessionReport::OutputAnswer& answer : report.outputTest) {
        out += "<tr><td>" + htmlText(answer.step) + "</td><td>" + answerText(answer.answer) +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}

}  // namespace

std::string sessionReportHtml(const SessionReport& report) {
    // Title, banner and class all follow this one verdict.
    const bool passed = runVerdict(report).passed();
    const std::string verdict = passed ? "PASS" : "FAIL";
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>ZR8 panel test: " + verdict + "</title>\n<style>" + kStyle + "</style>\n";
    out += "</head>\n<body>\n<h1>ZR8 panel test</h1>\n";
    out +=
        "<p class=\"banner " + std::string(passed ? "pass" : "fail") + "\">" + verdict + "</p>\n";
    out += verdictSummaryHtml(report);
    out += "<table>\n";
    out += row("Mainboard", htmlText(report.mainboard));
    out += row("Connection", htmlText(report.connection));
    out += row("Started", htmlText(report.startedAt));
    out += row("Time taken", fixedDecimal(report.seconds, 1) + " s");
    // The production record's rows go into the same table before it closes.
    out += productionRecordHtmlRows(report.record, report.profile);
    out += "</table>\n";
    out += profileHtmlSection(report.profile);
    out += modulesSection(report);
    out += coverageSection(report);
    out += outputSection(report);
    out += linkReportHtml(report.link);
    return out + "</body>\n</html>\n";
}
