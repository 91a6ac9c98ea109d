// The top-level "unit" and "attempt" of an earlier report, read with the JSON reader that the
// results store uses too, so that both refuse the same damaged documents.
#include "monitor/production/report_fields.h"

#include <vector>

#include "text/json_value.h"

bool readReportFields(const std::string& text, ReportFields& fields) {
    fields = ReportFields{};
    static const std::vector<std::string> kKept = {"unit", "attempt"};
    JsonValue report;
    std::string error;
    if (!parseJsonMembers(text, kKept, report, error) || report.type != JsonValue::Type::Object) {
        return false;
    }
    const JsonValue* unit = report.member("unit");
    if (unit != nullptr && unit->type == JsonValue::Type::String) {
        fields.hasUnit = true;
        fields.unit = unit->text;
    }
    const JsonValue* attempt = report.member("attempt");
    if (attempt != nullptr && attempt->type == JsonValue::Type::Number) {
        fields.hasAttempt = true;
        fields.attempt = attempt->number;
    }
    return true;
}
