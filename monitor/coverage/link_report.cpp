// The link's part of the session report, as JSON and as a section of the HTML page.
#include "monitor/coverage/link_report.h"

#include "monitor/coverage/decimal_text.h"
#include "text/json_writer.h"
#include "text/text_escape.h"

namespace {

// Heading and text are inserted as they are; callers escape text that may hold markup.
std::string row(const std::string& heading, const std::string& text) {
    return "<tr><th>" + heading + "</th><td>" + text + "</td></tr>\n";
}

}  // namespace

void writeLinkReportJson(JsonWriter& json, const LinkReport& link) {
    // The key "adapter" is written before its value, which is an object for an adapter connection
    // and null otherwise.
    json.breakLine().key("link").beginObject().key("adapter");
    if (link.adapter) {
        json.beginObject();
        json.key("serialNumber").text(link.adapterSerialNumber);
        json.key("description").text(link.adapterDescription);
        json.endObject();
    } else {
        json.null();
    }
    json.key("events").beginArray();
    for (const LinkEvent& event : link.events) {
        // Times are written as fixed decimals with three places, so 12.34 seconds becomes 12.340.
        json.beginObject().key("t").number(fixedDecimal(event.seconds, 3));
        json.key("state").text(linkStateWord(event)).endObject();
    }
    json.endArray().key("health").beginObject();
    json.key("bytes").unsignedInteger(link.bytes);
    json.key("records").unsignedInteger(link.records);
    json.key("dropped").unsignedInteger(link.dropped);
    json.key("cutOff").unsignedInteger(link.cutOff);
    json.key("bytesPerSecond").number(fixedDecimal(link.bytesPerSecond, 1));
    // Closes the health object first, then the link object opened at the top.
    json.endObject().endObject();
}

std::string linkReportHtml(const LinkReport& link) {
    std::string out = "<h2>Link</h2>\n<table>\n";
    if (link.adapter) {
        // An adapter with an empty serial number shows a dimmed "none" instead of an empty cell.
        out += row("Adapter serial number", link.adapterSerialNumber.empty()
                                                ? "<span class=\"dim\">none</span>"
                                                : htmlText(link.adapterSerialNumber));
        out += row("Adapter description", htmlText(link.adapterDescription));
    }
    out += row("Bytes received", std::to_string(link.bytes));
    out += row("Records", std::to_string(link.records));
    out += row("Data bytes dropped", std::to_string(link.dropped));
    out += row("Records cut off", std::to_string(link.cutOff));
    out += row("Bytes per second", fixedDecimal(link.bytesPerSecond, 1));
    out += "</table>\n";
    // The counts table is still written when nothing arrived; this note follows it.
    if (link.bytes == 0) {
        out += "<p class=\"missing\">Nothing was received from the panel.</p>\n";
    }
    if (link.events.empty()) {
        // Without events, the note that the link stayed up appears only when bytes arrived; with
        // no bytes the note above stands alone.
        return out + (link.bytes == 0 ? "" : "<p>The link stayed up the whole session.</p>\n");
    }
    out += "<table>\n<tr><th>Time (s)</th><th>Link</th></tr>\n";
    for (const LinkEvent& event : link.events) {
        // Each event reads "lost", highlighted, or "restored", chosen by its lost flag.
        out += "<tr><td>" + fixedDecimal(event.seconds, 3) + "</td><td>" +
               (event.lost ? "<span class=\"missing\">lost</span>" : std::string("restored")) +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}
