// The production record and the profile items in the report's two documents.
#include "monitor/production/report_record.h"

#include "text/json_writer.h"
#include "text/text_escape.h"
#include "text/user_text.h"

namespace {

// An empty text is written as JSON null rather than "", matching the "not given" value of the
// record's fields.
void textOrNull(JsonWriter& json, const std::string& text) {
    if (text.empty()) {
        json.null();
    } else {
        json.userText(text);
    }
}

// An item outside the profile is "unexpected" whatever its optional flag says.
const char* ruleWord(const ProfileItem& item) {
    if (!item.inProfile) {
        return "unexpected";
    }
    return item.optional ? "optional" : "required";
}

// heading goes in without escaping, so only fixed literal headings are passed; html must already
// be escaped by the caller.
std::string row(const char* heading, const std::string& html) {
    return std::string("<tr><th>") + heading + "</th><td>" + html + "</td></tr>\n";
}

}  // namespace

// 0 or below gives "" for an unnumbered run, 1 gives "first attempt" and 2 or more gives "retest".
const char* attemptWord(int attempt) {
    if (attempt <= 0) {
        return "";
    }
    return attempt == 1 ? "first attempt" : "retest";
}

void writeProductionRecordJson(JsonWriter& json, const ProductionRecord& record,
                               const ProfileRecord& profile) {
    json.key("toolVersion").text(record.toolVersion);
    json.key("endedAt").text(record.endedAt);
    json.breakLine();
    textOrNull(json.key("unit"), record.unit);
    textOrNull(json.key("operator"), record.operatorName);
    textOrNull(json.key("station"), record.station);
    // attempt and retest are always null together; retest is true only from attempt 2.
    if (record.attempt > 0) {
        json.key("attempt").integer(record.attempt).key("retest").boolean(record.attempt > 1);
    } else {
        json.key("attempt").null().key("retest").null();
    }
    json.breakLine().key("profile");
    // Without a profile, "profile" is null and nothing more is written; the object around these
    // members is opened and closed by the caller.
    if (!profile.run) {
        json.null();
        return;
    }
    json.beginObject().key("name").userText(profile.name);
    // The overall verdict is computed from the items by profilePassed, not stored in the record.
    json.key("passed").boolean(profilePassed(profile.items));
    json.key("modules").beginArray();
    for (const ProfileItem& item : profile.items) {
        json.breakLine().beginObject();
        json.key("type").integer(item.type).key("name").text(moduleTypeName(item.type));
        json.key("rule").text(ruleWord(item)).key("minVersion").integer(item.minVersion);
        json.key("version");
        // A negative version marks a module that never announced itself, and it is written as
        // null.
        if (item.version < 0) {
            json.null();
        } else {
            json.integer(item.version);
        }
        json.key("outcome").text(profileOutcomeWord(item.outcome));
        json.key("passed").boolean(item.passed()).endObject();
    }
    json.endArray().endObject();
}

// Rows appear only for fields that were given; the tool version and end time always appear. Text
// typed by a user goes through userMarkupText, the tool's own strings through htmlText.
std::string productionRecordHtmlRows(const ProductionRecord& record, const ProfileRecord& profile) {
    std::string out;
    if (!record.unit.empty()) {
        out += row("Unit", userMarkupText(record.unit));
    }
    if (record.attempt > 0) {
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
    if (!profile.run) {
        return "";
    }
    std::string out = "<h2>Expected modules: " + userMarkupText(profile.name) + "</h2>\n";
    out +=
        "<table>\n<tr><th>Type</th><th>Module</th><th>Rule</th><th>Version</th>"
        "<th>Outcome</th></tr>\n";
    for (const ProfileItem& item : profile.items) {
        std::string rule = ruleWord(item);
        // minVersion 0 means any version, so the clause is added only from version 1 on.
        if (item.minVersion > 0) {
            rule += ", version " + std::to_string(item.minVersion) + " or later";
        }
        const std::string outcome = profileOutcomeWord(item.outcome);
        // rule is built from fixed words and digits and needs no escaping. A version of -1 shows
        // as "-", and an item that failed gets the "missing" class.
        out += "<tr><td>" + std::to_string(item.type) + "</td><td>" +
               htmlText(moduleTypeName(item.type)) + "</td><td>" + rule + "</td><td>" +
               (item.version < 0 ? std::string("-") : std::to_string(item.version)) + "</td><td>" +
               (item.passed() ? outcome : "<span class=\"missing\">" + outcome + "</span>") +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}
