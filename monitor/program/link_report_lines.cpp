// The periodic health line and the terminal's status line.
#include "monitor/program/link_report_lines.h"

#include <cstdio>
#include <string>

#include "text/json_writer.h"

// The status line is enabled only when it was asked for and JSON is off, so JSON output never
// carries rewritten status text. Once it is registered with the session, every line the session
// prints erases it first.
HealthLines::HealthLines(MonitorSession& session, bool json, bool statusLine)
    : session_(session), json_(json), status_(stdout, statusLine && !json) {
    session_.setStatusLine(&status_);
}

// Reports at most once per kPeriodSeconds, and never when neither JSON nor a status line is in
// use.
void HealthLines::tick(double seconds, bool lost) {
    if ((!json_ && !status_.enabled()) || seconds - lastSeconds_ < kPeriodSeconds) {
        return;
    }
    const LinkReport counts = session_.linkReport(seconds);
    // The rate covers only the bytes since the previous report, not the whole run. For example,
    // 19200 more bytes over 5 s gives 3840 B/s.
    const double rate = static_cast<double>(counts.bytes - lastBytes_) / (seconds - lastSeconds_);
    lastSeconds_ = seconds;
    lastBytes_ = counts.bytes;
    // JSON goes out as a full line through the session. Text instead rewrites the status line in
    // place.
    if (json_) {
        JsonWriter json;
        json.beginObject().key("t").fixed(seconds, 6).key("event").text("health");
        json.key("bytes")
            .unsignedInteger(counts.bytes)
            .key("records")
            .unsignedInteger(counts.records);
        json.key("dropped")
            .unsignedInteger(counts.dropped)
            .key("cutOff")
            .unsignedInteger(counts.cutOff);
        json.key("bytesPerSecond").fixed(rate, 1).key("link").text(lost ? "lost" : "up");
        session_.printLine(json.endObject().str());
        return;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "link %s: %llu bytes, %llu records, %llu dropped, %llu cut off, %.0f B/s",
                  lost ? "lost, reopening" : "up", static_cast<unsigned long long>(counts.bytes),
                  static_cast<unsigned long long>(counts.records),
                  static_cast<unsigned long long>(counts.dropped),
                  static_cast<unsigned long long>(counts.cutOff), rate);
    status_.show(line);
}

// Erases the status line and flushes, then detaches it so the session no longer holds a pointer to
// status_ after the run.
void HealthLines::end() {
    status_.erase();
    std::fflush(stdout);
    session_.setStatusLine(nullptr);
}
