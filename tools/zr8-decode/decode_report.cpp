// JSON summary of the decoder's final state.
#include "tools/zr8-decode/decode_report.h"

#include "protocol/report_state.h"
#include "text/json_writer.h"

// Builds one JSON object from the shared reportState(). slots holds kSlotCount integers in slot
// order, fullScale is written with one decimal (100 becomes 100.0), and mainboard and modules are
// copied as given.
std::string decodeReportJson(const std::string& mainboard,
                             const std::vector<std::string>& modules) {
    const ReportState& state = reportState();
    JsonWriter json;
    json.beginObject().key("slots").beginArray();
    for (int i = 0; i < kSlotCount; ++i) {
        json.integer(state.receivedSlots[i]);
    }
    json.endArray();
    json.key("trimCounter").integer(state.trimCounter);
    json.key("fullScale").fixed(static_cast<double>(state.fullScale), 1);
    json.key("mainboard").text(mainboard);
    json.key("modules").beginArray();
    for (const std::string& line : modules) {
        json.text(line);
    }
    json.endArray().endObject();
    return json.str();
}
