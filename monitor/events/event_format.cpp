// Text and JSON lines of monitor events.
#include "monitor/events/event_format.h"

#include <cstdio>

#include "monitor/catalog/slot_catalog.h"
#include "text/json_writer.h"

namespace {

// The format is applied to the seconds alone; snprintf cuts any longer output to fit the 48-byte
// buffer.
std::string secondsText(double seconds, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

// Text from the panel (module names are ours, the mainboard read-out is built from its bytes):
// control characters would move the terminal's cursor, so they are shown as "?".
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

// Two lowercase hex digits per byte separated by single spaces, e.g. {0x0a, 0xff} gives "0a ff";
// no bytes give "".
std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        if (!out.empty()) {
            out += ' ';
        }
        out += hex;
    }
    return out;
}

std::string formatEventText(const MonitorEvent& event, bool withRaw) {
    // The seconds are right-aligned in 10 columns so event texts line up: 12.34 becomes "
    // 12.340  ".
    std::string line = secondsText(event.seconds, "%10.3f  ");
    switch (event.kind) {
        case MonitorEventKind::Slot:
            line += slotName(event.slot) + ": " + event.oldText + " -> " + event.newText;
            break;
        case MonitorEventKind::Module:
            line += "module: " + printable(event.moduleName) + " (type " +
                    std::to_string(event.moduleType) + "), version " +
                    std::to_string(event.version);
            break;
        case MonitorEventKind::Mainboard:
            line += "mainboard: " + printable(event.mainboard);
            break;
    }
    if (withRaw) {
        line += "  [" + hexBytes(event.raw) + "]";
    }
    return line;
}

std::string formatEventJson(const MonitorEvent& event, bool withRaw) {
    JsonWriter json;
    // The JSON time keeps six decimals where the text line shows three.
    json.beginObject().key("t").fixed(event.seconds, 6);
    switch (event.kind) {
        case MonitorEventKind::Slot: {
            const SlotInfo& info = slotInfo(event.slot);
            // Group and label come from the slot catalog by slot number, so JSON readers need not
            // look them up.
            json.key("event").text("slot").key("slot").integer(event.slot);
            json.key("group").text(info.groupBox).key("label").text(info.label);
            // For the elevator trim "old" and "new" are the trim counter; the texts say the
            // direction.
            json.key("old").integer(event.oldValue).key("new").integer(event.newValue);
            json.key("oldText").text(event.oldText).key("newText").text(event.newText);
            break;
        }
        case MonitorEventKind::Module:
            json.key("event").text("module").key("type").integer(event.moduleType);
            json.key("version").integer(event.version).key("name").text(event.moduleName);
            break;
        case MonitorEventKind::Mainboard:
            json.key("event").text("mainboard").key("text").text(event.mainboard);
            break;
    }
    if (withRaw) {
        // The same hex text as the text line's bracketed part, added after every event field.
        json.key("raw").text(hexBytes(event.raw));
    }
    return json.endObject().str();
}
