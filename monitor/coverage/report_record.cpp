// The production record and the profile items in the report's two documents.
#include "monitor/coverage/report_record.h"

#include "text/text_escape.h"
#include "text/user_text.h"

namespace {

// An empty field becomes JSON null instead of "". Any other text is escaped as user text.
std::string textOrNull(const std::string& text) {
    return text.empty() ? "null" : userJsonString(text);
}

// An item not in the profile is "unexpected"; otherwise it is "optional" or "required" by its
// flag.
const char* ruleWord(const ProfileItem& item) {
    if (!item.inProfile) {
        return "unexpected";
    }
    return item.optional ? "optional" : "required";
}

// The heading is inserted as it is, and html must already be escaped by the caller.
std::string row(const char* heading, const std::string& html) {
    return std::string("<tr><th>") + heading + "</th><td>" + html + "</td></tr>\n";
}

}  // namespace

// 0 or less gives "", 1 gives "first attempt", and 2 or more gives "retest".
const char* attemptWord(int attempt) {
    if (attempt <= 0) {
        return "";
    }
    return attempt == 1 ? "first attempt" : "retest";
}

// Returns a fragment that starts with a comma, to be spliced into an object that is already open.
// The ",\n" breaks put the unit and the profile on lines of their own.
std::string productionRecordJson(const ProductionRecord& record, const ProfileRecord& profile) {
    std::string out = ",\"toolVersion\":" + jsonString(record.toolVersion);
    out += ",\"endedAt\":" + jsonString(record.endedAt);
    out += ",\n\"unit\":" + textOrNull(record.unit);
    out += ",\"operator\":" + textOrNull(record.operatorName);
    out += ",\"station\":" + textOrNull(record.station);
    // Attempt and retest are either both numbers or booleans, or both null.
    if (record.attempt > 0) {
        out += ",\"attempt\":" + std::to_string(record.attempt);
        out += record.attempt > 1 ? ",\"retest\":true" : ",\"retest\":false";
    } else {
        out += ",\"attempt\":null,\"retest\":null";
    }
    if (!profile.run) {
        // A run without a profile writes "profile":null instead of an object.
        return out + ",\n\"profile\":null";
    }
    out += ",\n\"profile\":{\"name\":" + userJsonString(profile.name) + ",\"passed\":";
    out += profilePassed(profile.items) ? "true" : "false";
    out += ",\"modules\":[";
    for (std::size_t i = 0; i < profile.items.size(); ++i) {
        const ProfileItem& item = profile.items[i];
        // The first module is preceded by "\n" and each later one by ",\n". This leaves no
        // trailing comma, and no items gives "[]".
        out += i == 0 ? "\n" : ",\n";
        out += "{\"type\":" + std::to_string(item.type) +
               ",\"name\":" + jsonString(moduleTypeName(item.type)) + ",\"rule\":\"" +
               ruleWord(item) + "\",\"minVersion\":" + std::to_string(item.minVersion) +
               ",\"version\":" + (item.version < 0 ? "null" : std::to_string(item.version)) +
               ",\"outcome\":\"" + profileOutcomeWord(item.outcome) +
               "\",\"passed\":" + (item.passed() ? "true" : "false") + "}";
    }
    return out + "]}";
}

// Fields that were not given, and the profile when it did not run, produce no row. Tool version
// and end time always get one.
std::string productionRecordHtmlRows(const ProductionRecord& record, const ProfileRecord& profile) {
    std::string out;
    if (!record.unit.empty()) {
        out += row("Unit", userMarkupText(record.unit));
    }
    if (record.attempt > 0) {
        // For example, attempt 2 reads "2 (retest)".
        out += row("Attempt",
                   std::to_string(record.attempt) + " (" + attemptWord(record.attempt) + ")");
    }
    if (!record.operatorName.empty()) {
        out += row("Operator", userMarkupText(record.operatorName));
    }
    if (!record.station.empty()) {
        out += row("Station", userMarkupText(record.station));
    }
    if (profile.run) {
        out += row("Profile", userMarkupText(profile.name));
    }
    out += row("Tool version", htmlText(record.toolVersion));
    out += row("Ended", htmlText(record.endedAt));
    return out;
}

std::string profileHtmlSection(const ProfileRecord& profile) {
    // Without a profile run the page gets no section at all.
    if (!profile.run) {
        return "";
    }
    std::string out = "<h2>Expected modules: " + userMarkupText(profile.name) + "</h2>\n";
    out +=
        "<table>\n<tr><th>Type</th><th>Module</th><th>Rule</th><th>Version</th>"
        "<th>Outcome</th></tr>\n";
    for (const ProfileItem& item : profile.items) {
        std::string rule = ruleWord(item);
        if (item.minVersion > 0) {
            // A minimum version is added only when it is above 0, e.g. "required, version 3 or
            // later".
            rule += ", version " + std::to_string(item.minVersion) + " or later";
        }
        const std::string outcome = profileOutcomeWord(item.outcome);
        out += "<tr><td>" + std::to_string(item.type) + "</td><td>" +
               htmlText(moduleTypeName(item.type)) + "</td><td>" + rule + "</td><td>" +
               (item.version < 0 ? std::string("-") : std::to_string(item.version)) + "</td><td>" +
               (item.passed() ? outcome : "<span class=\"missing\">" + outcome + "</span>") +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}
