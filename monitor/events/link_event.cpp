// Text and JSON lines of link events, laid out as the other event lines.
#include "monitor/events/link_event.h"

#include <cstdio>

#include "text/json_writer.h"

std::string formatLinkEventText(const LinkEvent& event) {
    char line[64];
    std::snprintf(line, sizeof line, "%10.3f  link %s", event.seconds, linkStateWord(event));
    return line;
}

std::string formatLinkEventJson(const LinkEvent& event) {
    JsonWriter json;
    json.beginObject().key("t").fixed(event.seconds, 6);
    json.key("event").text("link").key("state").text(linkStateWord(event));
    return json.endObject().str();
}
