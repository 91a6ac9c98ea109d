// Each member is checked where it is read; the record is filled in a copy and handed over only
// when the whole report was read.
#include "results/report_record.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "text/json_value.h"
#include "results/sha256.h"

namespace {

// Counts and attempts are whole numbers a double carries exactly.
constexpr double kLargestCount = 9007199254740992.0;  // 2^53
// Reports whose "formatVersion" is above this are refused in readRun rather than read with members
// this code does not know; a report without the member is taken as format 1.
constexpr int kNewestFormat = 2;

// Every read method writes its refusal into the caller's reason string and returns false, so the
// readers below chain calls with || and stop at the first bad member, leaving reason naming that
// member.
class Reader {
  public:
    explicit Reader(std::string& reason) : reason_(reason) {}

    // Always returns false, so "return refuse(...)" both records why and fails the caller in one
    // step.
    bool refuse(const std::string& why) {
        reason_ = why;
        return false;
    }

    // An optional member: absent or null leaves out as it is.
    bool text(const JsonValue& object, const char* name, std::string& out, bool required = false) {
        // An absent or null member is refused only when required; otherwise out keeps whatever the
        // caller put in it, such as an empty string.
        const JsonValue* value = object.member(name);
        if (value == nullptr || value->type == JsonValue::Type::Null) {
            return !required || refuse(std::string("\"") + name + "\" is missing");
        }
        if (value->type != JsonValue::Type::String) {
            return refuse(std::string("\"") + name + "\" is not text");
        }
        out = value->text;
        return true;
    }

    // Unlike text, only absence counts as missing for a required flag: a required member that is
    // null falls through to the type test and is refused as not true or false.
    bool flag(const JsonValue& object, const char* name, bool& out, bool required = false) {
        const JsonValue* value = object.member(name);
        if (value == nullptr || (!required && value->type == JsonValue::Type::Null)) {
            return !required || refuse(std::string("\"") + name + "\" is missing");
        }
        if (value->type != JsonValue::Type::Bool) {
            return refuse(std::string("\"") + name + "\" is not true or false");
        }
        out = value->boolean;
        return true;
    }

    // Reads a number of seconds, which must be finite, non-negative and at most 1e9, so NaN,
    // infinities and negative times are refused; present tells the caller whether out was written.
    bool number(const JsonValue& object, const char* name, double& out, bool& present) {
        const JsonValue* value = object.member(name);
        present = value != nullptr && value->type != JsonValue::Type::Null;
        if (!present) {
            return true;
        }
        if (value->type != JsonValue::Type::Number || !std::isfinite(value->number) ||
            value->number < 0 || value->number > 1e9) {
            return refuse(std::string("\"") + name + "\" is not a number of seconds");
        }
        out = value->number;
        return true;
    }

    bool whole(const JsonValue& object, const char* name, double low, double high, double& out,
               bool& present) {
        const JsonValue* value = object.member(name);
        present = value != nullptr && value->type != JsonValue::Type::Null;
        if (!present) {
            return true;
        }
        // NaN passes both range comparisons but fails the floor test, because NaN never equals
        // itself; 2.5 is refused the same way, while 3.0 passes.
        if (value->type != JsonValue::Type::Number || value->number < low || value->number > high ||
            std::floor(value->number) != value->number) {
            return refuse(std::string("\"") + name + "\" is not a whole number in range");
        }
        out = value->number;
        return true;
    }

    // An absent or null list succeeds with out left null, which callers treat as an empty list;
    // only a present value of another type is refused.
    bool array(const JsonValue& object, const char* name, const JsonValue*& out) {
        const JsonValue* value = object.member(name);
        out = nullptr;
        if (value == nullptr || value->type == JsonValue::Type::Null) {
            return true;
        }
        if (value->type != JsonValue::Type::Array) {
            return refuse(std::string("\"") + name + "\" is not a list");
        }
        out = value;
        return true;
    }

    // Same contract as array: null out means absent, and only a present non-object is refused.
    bool object(const JsonValue& parent, const char* name, const JsonValue*& out) {
        const JsonValue* value = parent.member(name);
        out = nullptr;
        if (value == nullptr || value->type == JsonValue::Type::Null) {
            return true;
        }
        if (value->type != JsonValue::Type::Object) {
            return refuse(std::string("\"") + name + "\" is not an object");
        }
        out = value;
        return true;
    }

  private:
    std::string& reason_;
};

// Accepts exactly 32 lowercase hex digits; an uppercase 'A' to 'F' or any other length is refused.
bool isRunId(const std::string& id) {
    if (id.size() != 32) {
        return false;
    }
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Each profile module becomes a RunItem of kind "module" appended to record.items; a missing
// "profile" or "modules" adds nothing, and "name" is read into record.profile before the modules.
bool readProfile(Reader& read, const JsonValue& report, RunRecord& record) {
    const JsonValue* profile = nullptr;
    if (!read.object(report, "profile", profile)) {
        return false;
    }
    if (profile == nullptr) {
        return true;
    }
    const JsonValue* modules = nullptr;
    if (!read.text(*profile, "name", record.profile) || !read.array(*profile, "modules", modules)) {
        return false;
    }
    if (modules == nullptr) {
        return true;
    }
    for (const JsonValue& module : modules->elements) {
        if (module.type != JsonValue::Type::Object) {
            return read.refuse("a profile module is not an object");
        }
        RunItem item;
        item.kind = "module";
        double type = 0;
        double version = 0;
        bool hasType = false;
        bool hasVersion = false;
        std::string rule;
        bool passed = false;
        // "type" must be a whole number from 0 to 127 and is required below; "version" is only
        // tested for presence, which decides seen, and its value is not kept; "rule", "outcome"
        // and "passed" are required.
        if (!read.whole(module, "type", 0, 127, type, hasType) ||
            !read.whole(module, "version", 0, 127, version, hasVersion) ||
            !read.text(module, "name", item.name) || !read.text(module, "rule", rule, true) ||
            !read.text(module, "outcome", item.outcome, true) ||
            !read.flag(module, "passed", passed, true)) {
            return false;
        }
        if (!hasType) {
            return read.refuse("a profile module has no \"type\"");
        }
        item.slot = static_cast<int>(type);
        item.group = "module " + std::to_string(item.slot);
        // Only the exact rule text "optional" makes a module optional; any other text, empty
        // included, counts as required.
        item.required = rule != "optional";
        item.seen = hasVersion;
        item.failed = !passed;
        record.items.push_back(std::move(item));
    }
    return true;
}

// Items are read only when "coverage" is an object holding an "items" list; a missing level at
// either place adds no items and is not refused.
bool readCoverage(Reader& read, const JsonValue& report, RunRecord& record) {
    const JsonValue* coverage = nullptr;
    const JsonValue* items = nullptr;
    if (!read.object(report, "coverage", coverage) ||
        (coverage != nullptr && !read.array(*coverage, "items", items))) {
        return false;
    }
    if (items == nullptr) {
        return true;
    }
    for (const JsonValue& entry : items->elements) {
        if (entry.type != JsonValue::Type::Object) {
            return read.refuse("a coverage item is not an object");
        }
        RunItem item;
        item.kind = "value";
        double slot = 0;
        bool hasSlot = false;
        std::string groupBox;
        std::string label;
        if (!read.whole(entry, "slot", 0, 1e6, slot, hasSlot) ||
            !read.text(entry, "groupBox", groupBox) || !read.text(entry, "label", label) ||
            !read.text(entry, "value", item.name, true) ||
            !read.flag(entry, "required", item.required, true) ||
            !read.flag(entry, "seen", item.seen, true) ||
            !read.number(entry, "firstSeenSeconds", item.firstSeenSeconds, item.hasFirstSeen) ||
            !read.text(entry, "outcome", item.outcome)) {
            return false;
        }
        if (!hasSlot) {
            return read.refuse("a coverage item has no \"slot\"");
        }
        item.slot = static_cast<int>(slot);
        // For groupBox "Power" and label "5V" the group is "Power / 5V"; with both empty and slot
        // 7 it is "slot 7"; one of them empty still gives the " / " form.
        item.group = groupBox.empty() && label.empty() ? "slot " + std::to_string(item.slot)
                                                       : groupBox + " / " + label;
        if (item.outcome.empty()) {  // format 1 before outcomes: as the monitor words them
            // For a report without an outcome: a required, seen value gives "pass", a required,
            // unseen one "fail", and any optional value "not required".
            item.outcome = !item.required ? "not required" : item.seen ? "pass" : "fail";
        }
        // failed comes only from required and seen, never from the outcome text, so a report's own
        // outcome wording cannot change which items count as failures.
        item.failed = item.required && !item.seen;
        record.items.push_back(std::move(item));
    }
    return true;
}

bool readOutputTest(Reader& read, const JsonValue& report, RunRecord& record) {
    const JsonValue* steps = nullptr;
    if (!read.array(report, "outputTest", steps)) {
        return false;
    }
    if (steps == nullptr) {
        return true;
    }
    // Steps are numbered by their position in the list, 0, 1, 2 and on, and that number is stored
    // as the item's slot.
    int index = 0;
    for (const JsonValue& entry : steps->elements) {
        if (entry.type != JsonValue::Type::Object) {
            return read.refuse("an output-test step is not an object");
        }
        RunItem item;
        item.kind = "output";
        item.group = "output test";
        item.slot = index++;
        item.required = true;
        std::string answer;
        if (!read.text(entry, "step", item.name, true) ||
            !read.text(entry, "answer", answer, true)) {
            return false;
        }
        if (answer != "y" && answer != "n" && answer != "?") {
            return read.refuse("an output-test answer is not y, n or ?");
        }
        // Only "y" counts as seen; "?" is marked failed just like "n", and the two differ only in
        // their outcome text.
        item.seen = answer == "y";
        item.outcome = answer == "y" ? "pass" : answer == "n" ? "fail" : "not answered";
        item.failed = !item.seen;
        record.items.push_back(std::move(item));
    }
    return true;
}

// A missing "link" adds nothing; otherwise the adapter serial, the events and the four health
// counters are read, and each part is optional on its own.
bool readLink(Reader& read, const JsonValue& report, RunRecord& record) {
    const JsonValue* link = nullptr;
    if (!read.object(report, "link", link)) {
        return false;
    }
    if (link == nullptr) {
        return true;
    }
    const JsonValue* adapter = nullptr;
    const JsonValue* events = nullptr;
    const JsonValue* health = nullptr;
    if (!read.object(*link, "adapter", adapter) ||
        (adapter != nullptr && !read.text(*adapter, "serialNumber", record.adapterSerial)) ||
        !read.array(*link, "events", events) || !read.object(*link, "health", health)) {
        return false;
    }
    if (events != nullptr) {
        for (const JsonValue& entry : events->elements) {
            if (entry.type != JsonValue::Type::Object) {
                return read.refuse("a link event is not an object");
            }
            RunLinkEvent event;
            // seq is the number of events already read, so the first event gets 0, the second 1.
            event.seq = static_cast<int>(record.linkEvents.size());
            bool hasTime = false;
            // "t" is optional; when it is absent event.at keeps RunLinkEvent's default value.
            if (!read.number(entry, "t", event.at, hasTime) ||
                !read.text(entry, "state", event.kind, true)) {
                return false;
            }
            if (event.kind != "lost" && event.kind != "restored") {
                return read.refuse("a link event is neither lost nor restored");
            }
            record.linkEvents.push_back(std::move(event));
        }
    }
    if (health != nullptr) {
        struct Count {
            const char* name;
            std::uint64_t* into;
        };
        // Each counter must be a whole number from 0 to 2^53, so the cast to uint64 is exact; an
        // absent counter is written as 0, since value starts at 0 and is stored whether present or
        // not.
        for (const Count& count :
             {Count{"bytes", &record.bytes}, Count{"records", &record.records},
              Count{"dropped", &record.dropped}, Count{"cutOff", &record.cutOff}}) {
            double value = 0;
            bool present = false;
            if (!read.whole(*health, count.name, 0, kLargestCount, value, present)) {
                return false;
            }
            *count.into = static_cast<std::uint64_t>(value);
        }
    }
    return true;
}

// Reads the format first, so a newer report is refused before any other member is looked at; the
// sections follow only after every top-level member has been checked.
bool readRun(Reader& read, const JsonValue& report, const std::string& text, RunRecord& record) {
    double format = 1;
    bool hasFormat = false;
    if (!read.whole(report, "formatVersion", 1, 1e6, format, hasFormat)) {
        return false;
    }
    if (format > kNewestFormat) {
        return read.refuse("report format " + std::to_string(static_cast<int>(format)) +
                           " is newer than this program reads (up to " +
                           std::to_string(kNewestFormat) + ")");
    }
    record.formatVersion = static_cast<int>(format);
    if (!read.text(report, "runId", record.runId)) {
        return false;
    }
    // Without "runId" the id is the digest of the whole text, so the same text always gets the
    // same id; a null "runId" is present but leaves runId empty, and is refused below as not 32
    // hex digits.
    if (report.member("runId") == nullptr) {
        record.runId = "sha256:" + sha256Hex(text);
    } else if (!isRunId(record.runId)) {
        return read.refuse("\"runId\" is not 32 hex digits");
    }
    std::string startedAt;
    std::string endedAt;
    bool passed = false;
    double attempt = 0;
    bool hasAttempt = false;
    bool hasSeconds = false;
    if (!read.text(report, "startedAt", startedAt, true) ||
        !read.text(report, "endedAt", endedAt) || !read.flag(report, "passed", passed, true) ||
        !read.number(report, "seconds", record.seconds, hasSeconds) ||
        !read.text(report, "connection", record.connection) ||
        !read.text(report, "mainboard", record.mainboard) ||
        !read.text(report, "toolVersion", record.toolVersion) ||
        !read.text(report, "unit", record.unit) ||
        !read.text(report, "operator", record.operatorName) ||
        !read.text(report, "station", record.station) ||
        !read.whole(report, "attempt", 1, 99999, attempt, hasAttempt) ||
        !read.flag(report, "retest", record.retest)) {
        return false;
    }
    // Both times are kept as UTC text; "endedAt" is optional, and an empty one leaves
    // record.endedAt as it was.
    if (!utcFromIsoTime(startedAt, record.startedAt)) {
        return read.refuse("\"startedAt\" is not a time like 2024-05-02T14:03:12+02:00");
    }
    if (!endedAt.empty() && !utcFromIsoTime(endedAt, record.endedAt)) {
        return read.refuse("\"endedAt\" is not a time like 2024-05-02T14:03:12+02:00");
    }
    record.attempt = static_cast<int>(attempt);
    record.verdict = passed ? "pass" : "fail";
    const JsonValue* problems = nullptr;
    if (!read.array(report, "problems", problems)) {
        return false;
    }
    if (problems != nullptr) {
        for (const JsonValue& problem : problems->elements) {
            if (problem.type != JsonValue::Type::String) {
                return read.refuse("a problem is not text");
            }
            record.problems.push_back(problem.text);
        }
    }
    // Sections are read in this order and stop at the first refusal, so record.items holds profile
    // modules, then coverage values, then output-test steps.
    return readProfile(read, report, record) && readCoverage(read, report, record) &&
           readOutputTest(read, report, record) && readLink(read, report, record);
}

// Returns -1 as soon as a character is not a digit; the caller must keep at + count within the
// text, which utcFromIsoTime ensures with its length test.
int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(int year, int month, int day) {
    // Years are counted from March so that a leap day falls at a year's end: January 1970 counts
    // as part of 1969. For example, 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080 and the
    // result 0.
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: 0 gives 1970-01-01, and 59 gives 1970-03-01.
void civilFromDays(long days, int& year, int& month, int& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

// For "2024-05-02T14:03:12+02:00" the offset is +120 minutes, so 7200 seconds are taken off and
// utc becomes "2024-05-02T12:03:12Z"; with "-05:00" 18000 seconds are added instead.
bool utcFromIsoTime(const std::string& text, std::string& utc) {
    // YYYY-MM-DDTHH:MM:SS then Z or +HH:MM / -HH:MM
    if (text.size() != 20 && text.size() != 25) {
        return false;
    }
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return false;
    }
    // A non-digit gives -1, which the range tests below refuse, as they refuse any year before
    // 1970.
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60) {
        return false;
    }
    int checkYear = 0;
    int checkMonth = 0;
    int checkDay = 0;
    // Round trip through day counts: 2023-02-29 counts as 2023-03-01, the months differ, and the
    // date is refused.
    civilFromDays(daysFromCivil(year, month, day), checkYear, checkMonth, checkDay);
    if (checkDay != day || checkMonth != month) {
        return false;  // 31 April, 29 February of a common year
    }
    long offsetMinutes = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z') {
            return false;
        }
    } else {
        const int offsetHours = digitsAt(text, 20, 2);
        const int offsetMins = digitsAt(text, 23, 2);
        if ((text[19] != '+' && text[19] != '-') || text[22] != ':' || offsetHours < 0 ||
            offsetHours > 23 || offsetMins < 0 || offsetMins > 59) {
            return false;
        }
        offsetMinutes = (text[19] == '-' ? -1 : 1) * (offsetHours * 60L + offsetMins);
    }
    // A second of 60 carries into the next minute, so "2024-12-31T23:59:60Z" becomes
    // "2025-01-01T00:00:00Z".
    const long long seconds = daysFromCivil(year, month, day) * 86400LL + hour * 3600LL +
                              minute * 60LL + second - offsetMinutes * 60LL;
    const long days = static_cast<long>(seconds / 86400);
    const long rest = static_cast<long>(seconds % 86400);
    int utcYear = 0;
    int utcMonth = 0;
    int utcDay = 0;
    civilFromDays(days, utcYear, utcMonth, utcDay);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02ld:%02ld:%02ldZ", utcYear, utcMonth,
                  utcDay, rest / 3600, rest % 3600 / 60, rest % 60);
    utc = buffer;
    return true;
}

// The size is tested before parsing, so oversized text is never parsed; record is written only
// when the result is Run.
ReportReading readReportRecord(const std::string& text, RunRecord& record, std::string& reason) {
    if (text.size() > kReportRecordLimit) {
        reason = "larger than " + std::to_string(kReportRecordLimit / (1024 * 1024)) + " MiB";
        return ReportReading::Damaged;
    }
    JsonValue report;
    std::string error;
    if (!parseJson(text, report, error)) {
        reason = "not well-formed JSON (" + error + ")";
        return ReportReading::Damaged;
    }
    if (report.type != JsonValue::Type::Object) {
        reason = "not a JSON object";
        return ReportReading::Damaged;
    }
    // Only a report with "result":"running" and no "startedAt" counts as still running; once
    // "startedAt" is there it is read as a run, whatever "result" says.
    const JsonValue* result = report.member("result");
    if (result != nullptr && result->type == JsonValue::Type::String && result->text == "running" &&
        report.member("startedAt") == nullptr) {
        reason = "the run has not ended (or was killed)";
        return ReportReading::Running;
    }
    // Reading into a local record and moving it out only on success leaves the caller's record
    // untouched on Damaged, while reason holds the Reader's refusal.
    RunRecord read;
    Reader reader(reason);
    if (!readRun(reader, report, text, read)) {
        return ReportReading::Damaged;
    }
    record = std::move(read);
    return ReportReading::Run;
}
