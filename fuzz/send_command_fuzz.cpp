// Fuzz target for the monitor's --send words. The input is a command line's worth of --send
// values, separated by NUL bytes (which an argument cannot hold). checkSends must agree with the
// commands one by one and name a refused one in one line; a command that is refused leaves the
// output state as it was and says why in one line; one that is taken leaves every output in its
// range, builds a frame whose checksums hold, means the same in any letter case and does nothing
// more when given again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/outputs/send_command.h"
#include "monitor/program/outputs_run.h"
#include "protocol/frame_checksum.h"
#include "protocol/output_frames.h"

namespace {

// More commands than a person types on one line only make each input slower to run: a run of
// NUL bytes would otherwise be thousands of empty commands, each parsed four times.
constexpr std::size_t kMostSends = 32;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool oneLine(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

bool same(const OutputState& a, const OutputState& b) {
    return a.trimIndicatorOn == b.trimIndicatorOn && a.trimIndicatorStep == b.trimIndicatorStep &&
           a.leftGearLight == b.leftGearLight && a.noseGearLight == b.noseGearLight &&
           a.rightGearLight == b.rightGearLight && a.lightsDimmed == b.lightsDimmed &&
           a.hobbsOn == b.hobbsOn;
}

bool inRange(const OutputState& s) {
    auto within = [](std::int16_t value, int low, int high) {
        return value >= low && value <= high;
    };
    return within(s.trimIndicatorOn, 0, 1) && within(s.trimIndicatorStep, 1, 20) &&
           within(s.leftGearLight, 0, 2) && within(s.noseGearLight, 0, 2) &&
           within(s.rightGearLight, 0, 2) && within(s.lightsDimmed, 0, 1) &&
           within(s.hobbsOn, 0, 1);
}

bool frameHolds(OutputFrameKind kind, const OutputState& state) {
    outputState() = state;
    std::uint8_t frame[kOutputFrameSize] = {};
    if (buildOutputFrame(kind, frame) == 0 || frame[0] != 0x78 || frame[1] != 9) {
        return false;
    }
    std::uint8_t copy[kOutputFrameSize];
    for (int i = 0; i < kOutputFrameSize; ++i) {
        copy[i] = frame[i];
    }
    frameChecksum(copy, 4);
    frameChecksum(copy, 10);
    return copy[4] == frame[4] && copy[10] == frame[10];
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> sends;
    const std::string all(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0;;) {
        const std::size_t end = all.find('\0', at);
        sends.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos || sends.size() == kMostSends) {
            break;
        }
        at = end + 1;
    }

    OutputState state;  // as the program starts: everything off
    bool allTaken = true;
    for (const std::string& text : sends) {
        const OutputState before = state;
        OutputFrameKind kind = OutputFrameKind::TrimIndicator;
        std::string error;
        const bool taken = parseSendCommand(text, state, kind, error);

        OutputState shouted = before;
        OutputFrameKind shoutedKind = OutputFrameKind::TrimIndicator;
        std::string shoutedError;
        check(parseSendCommand(upper(text), shouted, shoutedKind, shoutedError) == taken);

        if (!taken) {
            allTaken = false;
            check(same(state, before) && oneLine(error));
            continue;
        }
        check(inRange(state) && frameHolds(kind, state));
        check(same(shouted, state) && shoutedKind == kind);

        OutputState repeated = state;
        OutputFrameKind repeatedKind = OutputFrameKind::TrimIndicator;
        check(parseSendCommand(text, repeated, repeatedKind, error));
        check(same(repeated, state) && repeatedKind == kind);
    }

    std::string error;
    const bool checked = checkSends(sends, error);
    check(checked == allTaken);
    if (!checked) {
        check(error.compare(0, 8, "--send \"") == 0 && oneLine(error));
    }
    return 0;
}
