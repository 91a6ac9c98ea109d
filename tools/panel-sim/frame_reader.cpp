// The tool's output frames as lines of text: framing, both checksums and the meaning of the
// three frame kinds.
#include "tools/panel-sim/frame_reader.h"

#include <cstdio>

#include "protocol/wire_format.h"

namespace panelsim {

namespace {

using wire::kFrameLength;
using wire::kFrameStart;
constexpr std::size_t kHeaderSize = wire::kFrameHeaderSize;
constexpr std::size_t kFrameSize = kOutputFrameSize;
// A long run of stray bytes (a flood) is reported in lines of this many bytes.
constexpr std::size_t kStrayLineBytes = 32;

// Returns the checksum that frameChecksum leaves at index n for the first n bytes. It works on a
// zero-filled copy so the caller's bytes, which are const and may sit in the input buffer, stay as
// received. n must be below kOutputFrameSize.
std::uint8_t checksumOf(const std::uint8_t* frame, int n) {
    std::uint8_t copy[kOutputFrameSize] = {};
    for (int i = 0; i < n; ++i) {
        copy[i] = frame[i];
    }
    frameChecksum(copy, n);
    return copy[n];
}

// Needs kHeaderSize bytes at frame.
bool headerRight(const std::uint8_t* frame) {
    // A right header has the start byte, then the length byte, and byte 4 holding the checksum of
    // bytes 0..3.
    return frame[0] == kFrameStart && frame[1] == kFrameLength && checksumOf(frame, 4) == frame[4];
}

// Codes other than 0, 2 and 3 are printed into other. Each light therefore needs its own buffer
// for the three names to be used together in one snprintf call.
const char* gearLightName(std::uint8_t code, char (&other)[16]) {
    switch (code) {
        case 0:
            return "OFF";
        case 3:
            return "RED";
        case 2:
            return "GREEN";
        default:
            std::snprintf(other, sizeof other, "CODE%u", static_cast<unsigned>(code));
            return other;
    }
}

std::string hexByte(std::uint8_t byte) {
    // Two hex digits and the terminating zero.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

// Gives upper-case pairs split by single spaces, so {0x02, 0xAB} becomes "02 AB"; a count of 0
// gives an empty string.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += hexByte(bytes[i]);
    }
    return text;
}

// Picks the meaning from the module type in byte 2 and the command in byte 5. An unknown pair
// gives an empty string, which drain reports as a bad frame. The gear lights read nose, left and
// right from bytes 6, 7 and 9, with dimming in byte 8.
std::string describeFrame(const std::uint8_t (&frame)[kOutputFrameSize]) {
    const std::uint8_t module = frame[2];
    const std::uint8_t command = frame[5];
    char text[128];
    if (module == wire::kTrimIndicatorModule && command == wire::kTrimIndicatorCommand) {
        std::snprintf(text, sizeof text, "TrimIndicator on=%u position=%u",
                      static_cast<unsigned>(frame[6]), static_cast<unsigned>(frame[7]));
    } else if (module == wire::kGearLightsModule && command == wire::kGearLightsCommand) {
        char nose[16];
        char left[16];
        char right[16];
        std::snprintf(text, sizeof text, "GearLights nose=%s left=%s right=%s dimmed=%u",
                      gearLightName(frame[6], nose), gearLightName(frame[7], left),
                      gearLightName(frame[9], right), static_cast<unsigned>(frame[8]));
    } else if (module == wire::kHobbsModule && command == wire::kHobbsCommand) {
        std::snprintf(text, sizeof text, "HobbsMeter on=%u", static_cast<unsigned>(frame[9]));
    } else {
        return {};
    }
    return text;
}

// Bytes that could still grow into a frame stay in buffer_ for the next call.
void FrameReader::feed(const std::uint8_t* bytes, std::size_t count, std::vector<FrameLine>& out) {
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    drain(false, out);
}

// In the final drain nothing is held back, so a partial frame becomes a cut-short bad frame or
// stray bytes; the stray run is flushed last.
void FrameReader::finish(std::vector<FrameLine>& out) {
    drain(true, out);
    emitStray(out);
}

void FrameReader::emitStray(std::vector<FrameLine>& out) {
    if (stray_.empty()) {
        return;
    }
    out.push_back(
        {FrameLineKind::Stray, stray_, "stray " + hexBytes(stray_.data(), stray_.size())});
    stray_.clear();
}

void FrameReader::drain(bool final, std::vector<FrameLine>& out) {
    const std::uint8_t* b = buffer_.data();
    const std::size_t n = buffer_.size();
    std::size_t p = 0;
    // Flushes held stray bytes before each frame line so the lines keep the order of the input. It
    // then takes count bytes at p and moves p past them.
    auto report = [&](FrameLineKind kind, std::size_t count, const std::string& tail) {
        emitStray(out);
        FrameLine line{kind, std::vector<std::uint8_t>(b + p, b + p + count), {}};
        line.text = (kind == FrameLineKind::Frame ? "frame " : "bad-frame ") +
                    hexBytes(b + p, count) + ' ' + tail;
        out.push_back(std::move(line));
        p += count;
    };

    while (p < n) {
        // Caps a flood at kStrayLineBytes per line; otherwise a run is emitted only ahead of a
        // frame line or at finish.
        if (stray_.size() >= kStrayLineBytes) {
            emitStray(out);
        }
        const std::size_t available = n - p;
        if (b[p] != kFrameStart) {
            stray_.push_back(b[p++]);
            continue;
        }
        // Only the start byte has arrived, so this waits for the length byte unless finishing.
        if (available < 2) {
            if (!final) {
                break;
            }
            stray_.push_back(b[p++]);
            continue;
        }
        // A start byte not followed by the length byte is stray on its own, and scanning resumes
        // at the next byte, which may be a real start.
        if (b[p + 1] != kFrameLength) {
            stray_.push_back(b[p++]);
            continue;
        }

        // A frame candidate. A complete one with both checksums right is taken as it is.
        if (available >= kFrameSize && headerRight(b + p) && checksumOf(b + p, 10) == b[p + 10]) {
            std::uint8_t frame[kOutputFrameSize];
            for (std::size_t i = 0; i < kFrameSize; ++i) {
                frame[i] = b[p + i];
            }
            const std::string meaning = describeFrame(frame);
            if (!meaning.empty()) {
                report(FrameLineKind::Frame, kFrameSize, meaning);
            } else {
                char reason[96];
                std::snprintf(reason, sizeof reason,
                              "unknown module type %u (0x%02X), command 0x%02X",
                              static_cast<unsigned>(frame[2]), static_cast<unsigned>(frame[2]),
                              static_cast<unsigned>(frame[5]));
                report(FrameLineKind::BadFrame, kFrameSize, reason);
            }
            continue;
        }
        // Only a complete candidate can surely fail its checksums, so a short one waits for more
        // bytes.
        if (available < kFrameSize && !final) {
            break;  // may still become a good frame
        }

        // Not a good frame. Does a frame with a right header start inside it?
        std::size_t restart = 0;
        bool undecided = false;
        // Looks for a later start byte with a right header within this candidate's length. For
        // example, a right header at k = 5 means the five bytes at p were a frame cut short by a
        // new one.
        for (std::size_t k = 1; k < kFrameSize && k < available; ++k) {
            if (b[p + k] != kFrameStart) {
                continue;
            }
            // That inner header is not complete yet, and it could decide where this candidate
            // ends, so this waits unless finishing.
            if (available - k < kHeaderSize) {
                undecided = !final;
                break;
            }
            if (headerRight(b + p + k)) {
                restart = k;
                break;
            }
        }
        if (undecided) {
            break;
        }
        const bool ownHeaderRight = available >= kHeaderSize && headerRight(b + p);
        // The candidate is cut at the restart point or at the end of input. With its own header
        // right, the piece is a bad frame cut short; otherwise its bytes join the stray run.
        if (restart > 0 || available < kFrameSize) {
            const std::size_t count = restart > 0 ? restart : available;
            if (ownHeaderRight) {
                report(FrameLineKind::BadFrame, count, "cut short");
            } else {
                stray_.insert(stray_.end(), b + p, b + p + count);
                p += count;
            }
            continue;
        }
        char reason[64];
        // A full-length candidate with no restart inside is one bad frame. A wrong header checksum
        // is reported when there is one; otherwise the reason is the checksum of bytes 0..9 in
        // byte 10.
        if (!ownHeaderRight) {
            std::snprintf(reason, sizeof reason, "header checksum %02X expected %02X",
                          static_cast<unsigned>(b[p + 4]),
                          static_cast<unsigned>(checksumOf(b + p, 4)));
        } else {
            std::snprintf(reason, sizeof reason, "checksum %02X expected %02X",
                          static_cast<unsigned>(b[p + 10]),
                          static_cast<unsigned>(checksumOf(b + p, 10)));
        }
        report(FrameLineKind::BadFrame, kFrameSize, reason);
    }
    // Only consumed bytes are dropped; held ones stay for the next feed or finish.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(p));
}

}  // namespace panelsim
