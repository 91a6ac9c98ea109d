// The session report as JSON, laid out one module, item and answer per line.
#include <cstddef>
#include <string>

#include "monitor/catalog/slot_catalog.h"
#include "monitor/coverage/decimal_text.h"
#include "monitor/coverage/session_report.h"
#include "text/json_writer.h"

namespace {

// Writes one coverage entry as a single object. The catalog is consulted only for a slot in 0 to
// kSlotCount - 1. Any other slot, such as -1, gets nulls for module, groupBox and label, so every
// item carries the same keys.
void writeItem(JsonWriter& json, const ReportItem& entry) {
    const CoverageItem& item = entry.item;
    json.beginObject().key("slot").integer(item.slot);
    if (item.slot >= 0 && item.slot < kSlotCount) {
        const SlotInfo& info = slotInfo(item.slot);
        json.key("module").integer(info.moduleType);
        json.key("groupBox").text(info.groupBox);
        json.key("label").text(info.label);
    } else {
        json.key("module").null().key("groupBox").null().key("label").null();
    }
    json.key("value").text(item.value);
    json.key("required").boolean(entry.required());
    json.key("seen").boolean(item.seen);
    // The key is written before the branch so that either value, a number or null, follows it.
    json.key("firstSeenSeconds");
    if (item.seen) {
        // The time is written as fixed text with three decimals, like 1.234, rather than a raw
        // double.
        json.number(fixedDecimal(item.firstSeenSeconds, 3));
    } else {
        json.null();
    }
    // The word comes from the outcome stored when the item entered the report; it is not worked
    // out again from seen, so this document agrees with the others.
    json.key("outcome").text(itemOutcomeWord(entry.outcome));
    json.endObject();
}

}  // namespace

// Members are written in the order shown in session_report.h. runId is left out when it is empty,
// and passed comes from runVerdict(), so this file, the exit status and the other documents count
// alike.
std::string sessionReportJson(const SessionReport& report) {
    JsonWriter json;
    json.beginObject().key("formatVersion").integer(kSessionReportFormat);
    if (!report.runId.empty()) {
        json.key("runId").text(report.runId);
    }
    json.key("startedAt").text(report.startedAt);
    json.key("seconds").number(fixedDecimal(report.seconds, 3));
    json.key("connection").text(report.connection);
    json.key("mainboard").text(report.mainboard);
    json.key("passed").boolean(runVerdict(report).passed());
    json.key("problems").beginArray();
    for (const RunProblem& problem : report.problems) {
        json.text(problem.text);
    }
    json.endArray();
    // The production record's members are spliced in here, between problems and modules.
    writeProductionRecordJson(json, report.record, report.profile);
    json.breakLine().key("modules").beginArray();
    for (const SessionReport::Module& module : report.modules) {
        json.breakLine().beginObject();
        json.key("type").integer(module.type).key("version").integer(module.version);
        json.key("name").text(module.name).endObject();
    }
    json.endArray();
    json.breakLine().key("coverage").beginObject().key("run").boolean(report.coverageRun);
    // The two counts use the report's own methods; seenCount counts only the items whose outcome
    // is Pass.
    json.key("requiredCount").integer(report.requiredItems());
    json.key("seenCount").integer(report.seenRequiredItems());
    json.key("items").beginArray();
    for (const ReportItem& entry : report.coverage) {
        // breakLine() before each item puts one item on each line.
        writeItem(json.breakLine(), entry);
    }
    json.endArray().endObject();
    json.breakLine().key("outputTest").beginArray();
    for (const SessionReport::OutputAnswer& answer : report.outputTest) {
        json.breakLine().beginObject().key("step").text(answer.step);
        // The answer char, which is 'y', 'n' or '?', becomes a one-character JSON string.
        json.key("answer").text(std::string(1, answer.answer)).endObject();
    }
    json.endArray();
    writeLinkReportJson(json, report.link);
    json.endObject();
    // The writer's text gets a trailing newline so the file ends with one.
    return json.str() + "\n";
}
