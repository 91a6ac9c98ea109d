// The --json verdict line, read from the run's record.
#include "monitor/coverage/verdict_json.h"

#include "monitor/coverage/verdict_text.h"
#include "text/json_writer.h"

// result follows coveragePassed(), not passed(), so the output-test steps do not change it. seen
// and required are the verdict's totals, and the line has no trailing newline.
std::string verdictJsonLine(const SessionReport& report, const RunVerdict& verdict) {
    JsonWriter json;
    json.beginObject()
        .key("event")
        .text("coverage")
        .key("result")
        .text(verdict.coveragePassed() ? "PASS" : "FAIL");
    json.key("problems").beginArray();
    for (const RunProblem& problem : verdict.problems) {
        json.text(problem.text);
    }
    json.endArray().key("seen").integer(verdict.met).key("required").integer(verdict.required);
    json.key("seconds").fixed(report.seconds, 3).key("missing").beginArray();
    for (const std::string& name : failedItemNames(report)) {
        json.text(name);
    }
    json.endArray().endObject();
    return json.str();
}
