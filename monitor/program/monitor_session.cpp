// Feeding the decoder byte by byte and printing what each byte changed.
#include "monitor/program/monitor_session.h"

#include <algorithm>

#include "monitor/coverage/profile_verdict.h"
#include "monitor/events/event_format.h"
#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "protocol/stream_decoder.h"
#include "text/json_writer.h"

// readMainboard must run before tracker_.reset, so that the tracker starts from the mainboard
// read-out the decoder already holds rather than the "-" default. A profile, when given, is
// applied to the coverage tracker once, here.
MonitorSession::MonitorSession(const MonitorSessionSettings& settings, std::FILE* out)
    : settings_(settings), out_(out) {
    readMainboard();
    tracker_.reset(mainboardText());
    events_.reserve(64);
    if (settings.profile != nullptr) {
        applyProfile(coverage_, *settings.profile);
    }
}

// Rebuilds the read-out text and keeps the identity's changedAt. feed compares that stamp, so the
// text is rebuilt only when the identity changes, not for every byte.
void MonitorSession::readMainboard() {
    const MainboardIdentity& mainboard = decoderState().mainboard;
    ::mainboardText(mainboard, mainboardText_);
    mainboardAt_ = mainboard.changedAt;
}

bool MonitorSession::identified() {
    return decoderState().mainboard.kind != MainboardIdentityKind::None;
}

// The status line is erased first, so the printed line starts on a clean row instead of mixing
// with it.
void MonitorSession::print(const std::string& line) {
    if (status_ != nullptr) {
        status_->erase();
    }
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

// The profile is checked again against the module registry only when this byte brought a module
// announcement, or when it has never been checked. Otherwise the previous items are reused.
void MonitorSession::printCoverageProgress(double seconds) {
    std::vector<ProfileItem> items;
    const bool modulesChanged = std::any_of(
        events_.begin(), events_.end(),
        [](const MonitorEvent& event) { return event.kind == MonitorEventKind::Module; });
    if (settings_.profile != nullptr && (modulesChanged || !profileJudged_)) {
        items = checkProfile(*settings_.profile, moduleRegistry());
        profileJudged_ = true;
    } else {
        items = profileItems_;
    }
    // checkProgress gets both the previous items and the current ones. The current ones are stored
    // afterwards, as the baseline for the next call.
    for (const ProgressItem& entry :
         checkProgress(coverage_, profileItems_, items, newlySeen_, seconds)) {
        if (!settings_.json) {
            print(progressLine(entry.met, entry.required, entry.name));
            continue;
        }
        JsonWriter json;
        json.beginObject().key("t").fixed(entry.seconds, 6).key("event").text("seen");
        json.key("item").text(entry.name).key("seen").integer(entry.met);
        json.key("required").integer(entry.required).endObject();
        print(json.str());
    }
    profileItems_ = std::move(items);
}

// For each byte the order is: health before, decode, health after, mainboard refresh, then tracker
// events. LinkHealth needs the decoder state on both sides of the same byte.
void MonitorSession::feed(const std::uint8_t* bytes, std::size_t count, double seconds) {
    for (std::size_t i = 0; i < count; ++i) {
        health_.beforeByte(bytes[i]);
        const int changed = decodeByte(bytes[i]);
        health_.afterByte(changed);
        if (decoderState().mainboard.changedAt != mainboardAt_) {
            readMainboard();
        }
        // Cleared for every byte, so the events printed below are exactly the ones this byte
        // produced.
        events_.clear();
        tracker_.afterByte(bytes[i], seconds, mainboardText(), events_);
        if (settings_.coverage) {
            // Every byte that changed something, so that a value overwritten within the same
            // read still counts; module announcements change nothing on the window but add items.
            if (changed != 0 || !events_.empty()) {
                coverage_.observe(reportState(), moduleRegistry(), seconds, newlySeen_);
                printCoverageProgress(seconds);
            }
            // In coverage mode no event lines are printed; only progress lines are.
            continue;
        }
        for (const MonitorEvent& event : events_) {
            print(settings_.json ? formatEventJson(event, settings_.raw)
                                 : formatEventText(event, settings_.raw));
        }
    }
    // Flushed once per call rather than once per line.
    std::fflush(out_);
}

void MonitorSession::noteLink(const LinkEvent& event) {
    linkEvents_.push_back(event);
    print(settings_.json ? formatLinkEventJson(event) : formatLinkEventText(event));
    std::fflush(out_);
}

void MonitorSession::printLine(const std::string& line) {
    print(line);
    std::fflush(out_);
}

// Starts from the adapter identity set by the watch, then adds the recorded link events and the
// health counters.
LinkReport MonitorSession::linkReport(double seconds) const {
    LinkReport report = adapter_;
    report.events = linkEvents_;
    health_.fill(report, seconds);
    return report;
}
