// Bit-to-slot decoding of the module input reports (commands 16..19, 24, 98, 99).
#include "protocol/module_reports.h"

#include "protocol/report_state.h"
#include "protocol/wire_format.h"

namespace {

using wire::kGearStateSubCode;
using wire::kRudderTrimSubCode;
using wire::kToggleSubCode;
using wire::kTrimDirectionSlot;
using wire::kTrimStepSubCode;
// Indexes into the shared receivedSlots array, like the literal slot numbers below.
constexpr int kRudderTrimSlot = 34;
constexpr int kTogaSlot = 46;

// Bit n of the byte as 0 or 1, for example bit(0x08, 3) = 1.
std::int16_t bit(std::uint8_t payload, int n) {
    return static_cast<std::int16_t>((payload >> n) & 1);
}

// Two-bit switch: A set wins (2), else B set (0), else neither (1).
std::int16_t threePosition(std::uint8_t payload, int bitA, int bitB) {
    // For example, with bits 3 and 4: 0x18 gives 2 (A wins), 0x10 gives 0, and 0x00 gives 1.
    if (bit(payload, bitA) != 0) {
        return 2;
    }
    return bit(payload, bitB) != 0 ? 0 : 1;
}

void setSlot(int slot, std::int16_t value) {
    reportState().receivedSlots[slot] = value;
}

// The first data byte of every report is its sub-code.
bool takeSubCode(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                 std::int16_t& counter) {
    // counter 0 means the record's first data byte. It becomes the sub-code and counter moves to
    // 1; the callers then return 0, since nothing was decoded yet.
    if (counter != 0) {
        return false;
    }
    subCode = payload;
    consumed = 1;
    counter = 1;
    return true;
}

// Shared frame of the four switch panels: two data bytes after the sub-code, then the record
// ends. decodeByte returns whether the byte carried anything.
template <typename DecodeByte>
std::int16_t decodeSwitchPanel(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                               std::int16_t& counter, DecodeByte decodeByte) {
    // Counter walk: the sub-code sets 1; data byte 1 is decoded and sets 2; data byte 2 is decoded
    // and sets 3. At 3, later bytes are left unconsumed and ignored. The switch panels never look
    // at the sub-code.
    if (takeSubCode(payload, consumed, subCode, counter)) {
        return 0;
    }
    if (counter >= 3 || counter < 0) {
        return 0;
    }
    // Consumed before decoding, so a byte is taken even when decodeByte reports that it carried
    // nothing.
    consumed = 1;
    const bool decoded = decodeByte(counter, payload);
    counter = static_cast<std::int16_t>(counter + 1);
    return decoded ? 1 : 0;
}

// Maps a sub-code to its analogue channel index, or -1 when it is not one of
// wire::kChannelSubCodes.
int analogueChannelOf(std::uint8_t subCode) {
    for (int channel = 0; channel < kAnalogueChannelCount; ++channel) {
        if (wire::kChannelSubCodes[channel] == subCode) {
            return channel;
        }
    }
    return -1;
}

}  // namespace

std::int16_t decodeReport18(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                            std::int16_t& counter) {
    // Report 18: bits 0..6 of the first data byte go to slots 0..6 in order; bit 7 is not read.
    return decodeSwitchPanel(payload, consumed, subCode, counter, [](int byte, std::uint8_t p) {
        if (byte != 1) {
            return false;  // the second data byte is accepted and ignored
        }
        for (int n = 0; n <= 6; ++n) {
            setSlot(n, bit(p, n));
        }
        return true;
    });
}

std::int16_t decodeReport19(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                            std::int16_t& counter) {
    return decodeSwitchPanel(payload, consumed, subCode, counter, [](int byte, std::uint8_t p) {
        // In report 19, byte 1 sets slots 10, 11 and 13, and byte 2 (the else branch, since byte 3
        // never gets here) sets slots 7, 8, 9 and 12.
        if (byte == 1) {
            setSlot(10, bit(p, 0));
            // For the fuel selector below: bit 3 alone gives 1, bit 4 alone 2, bit 5 alone 3, none
            // 0. Several bits are added up, so bits 3 and 4 together give 3.
            setSlot(11, bit(p, 1));
            // The fuel selector is the one switch with more than three positions.
            setSlot(13, static_cast<std::int16_t>(bit(p, 3) + 2 * bit(p, 4) + 3 * bit(p, 5)));
        } else {
            setSlot(7, bit(p, 0));
            setSlot(8, bit(p, 1));
            setSlot(9, bit(p, 2));
            // Bit 3 set gives 2, bit 4 set gives 0, neither gives 1.
            setSlot(12, threePosition(p, 3, 4));
        }
        return true;
    });
}

std::int16_t decodeReport16(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                            std::int16_t& counter) {
    return decodeSwitchPanel(payload, consumed, subCode, counter, [](int byte, std::uint8_t p) {
        if (byte == 1) {
            // Report 16's first byte is taken in reverse: bit 3 goes to slot 14 and bit 0 to slot
            // 17.
            setSlot(14, bit(p, 3));
            setSlot(15, bit(p, 2));
            setSlot(16, bit(p, 1));
            setSlot(17, bit(p, 0));
            setSlot(20, threePosition(p, 4, 5));
        } else {
            setSlot(18, bit(p, 0));
            setSlot(19, bit(p, 1));
            setSlot(21, bit(p, 2));
            setSlot(22, bit(p, 3));
            setSlot(23, bit(p, 4));
            setSlot(24, bit(p, 5));
        }
        return true;
    });
}

std::int16_t decodeReport17(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                            std::int16_t& counter) {
    return decodeSwitchPanel(payload, consumed, subCode, counter, [](int byte, std::uint8_t p) {
        if (byte == 1) {
            setSlot(28, bit(p, 4));
            setSlot(29, bit(p, 5));
            // Which bit wins differs per switch: bit 3 for slot 32, bit 0 for slot 33, and in byte
            // 2 bit 1 for slot 30 and bit 3 for slot 31.
            setSlot(32, threePosition(p, 3, 2));
            setSlot(33, threePosition(p, 0, 1));
        } else {
            setSlot(25, bit(p, 6));
            setSlot(26, bit(p, 5));
            setSlot(27, bit(p, 4));
            setSlot(30, threePosition(p, 1, 0));
            setSlot(31, threePosition(p, 3, 2));
        }
        return true;
    });
}

std::int16_t decodeTrimReport(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                              std::int16_t& counter) {
    if (takeSubCode(payload, consumed, subCode, counter)) {
        return 0;
    }
    // Any other sub-code makes every following byte of the record unconsumed and ignored.
    if (subCode != kTrimStepSubCode && subCode != kRudderTrimSubCode) {
        return 0;
    }
    // Only one data byte is taken: it moves counter from 1 to 2, and the next byte stops here.
    if (counter >= 2 || counter < 0) {
        return 0;
    }
    consumed = 1;
    counter = static_cast<std::int16_t>(counter + 1);
    if (subCode == kRudderTrimSubCode) {
        // The rudder trim byte is stored whole, 0..255.
        setSlot(kRudderTrimSlot, payload);
        return 1;
    }
    // A step only when bit 0 is set. For example, trimCounter 5 with bit 3 clear becomes 6 and the
    // direction slot 1; with bit 3 set it becomes 4 and the slot 0.
    if (bit(payload, 0) != 0) {
        // Bit 3 gives the direction; the slot remembers the direction of the last step.
        // The count wraps around after 2^31 steps in one direction instead of overflowing.
        ReportState& state = reportState();
        const bool up = bit(payload, 3) == 0;
        // Worked in unsigned, so one step up from 2147483647 gives -2147483648.
        const std::uint32_t count = static_cast<std::uint32_t>(state.trimCounter);
        state.trimCounter = static_cast<std::int32_t>(up ? count + 1u : count - 1u);
        setSlot(kTrimDirectionSlot, up ? 1 : 0);
    }
    return 1;
}

std::int16_t decodeGearReport(std::uint8_t payload, std::int16_t& consumed, std::uint8_t& subCode,
                              std::int16_t& counter) {
    if (takeSubCode(payload, consumed, subCode, counter)) {
        return 0;
    }
    if (subCode != kGearStateSubCode) {
        return 0;
    }
    // Decoded but not consumed: the record ends after this one byte.
    setSlot(36, bit(payload, 4));
    // Slot 37 is 1 when bit 2 is clear. In slot 38 below, bits 0 and 1 both set give 0, bit 1
    // alone gives 2, neither gives 1.
    setSlot(37, bit(payload, 2) != 0 ? 0 : 1);
    // The flaps switch gives bit 0 the priority, the reverse of the other three-way switches.
    setSlot(38, bit(payload, 0) != 0 ? 0 : (bit(payload, 1) != 0 ? 2 : 1));
    setSlot(39, bit(payload, 3));
    return 1;
}

std::int16_t decodePowerQuadrantReport(std::uint8_t payload, std::int16_t& consumed,
                                       std::uint8_t& subCode, std::int16_t& counter) {
    if (takeSubCode(payload, consumed, subCode, counter)) {
        return 0;
    }
    // The toggle byte sets its slot from bit 1 and returns 1 without consuming.
    if (subCode == kToggleSubCode) {
        setSlot(kTogaSlot, bit(payload, 1));  // not consumed: the record ends here
        return 1;
    }
    // An analogue channel takes two data bytes: the first is kept per channel, and the second
    // completes the value.
    const int channel = analogueChannelOf(subCode);
    if (channel < 0 || counter >= 3 || counter < 0) {
        return 0;
    }
    consumed = 1;
    ReportState& state = reportState();
    // The first byte alone completes nothing, so it returns 0 and waits for the second.
    if (counter == 1) {
        state.channelFirstBytes[channel] = payload;
        counter = 2;
        return 0;
    }
    // Bits 4..6 of the first byte give the channel's resolution, bits 0..3 its high part.
    const int first = state.channelFirstBytes[channel];
    const int resolution = first >> 4;
    // fullScale is one shared value, so the last channel decoded sets it for all. For example,
    // first byte 0x23 and second 0x45: resolution 2 gives 1023, and the slot gets 3 * 128 + 69 =
    // 453.
    state.fullScale = resolution == 0 ? 255.0f : (resolution == 1 ? 511.0f : 1023.0f);
    setSlot(kFirstAnalogueSlot + channel,
            static_cast<std::int16_t>((first & 0x0F) * 128 + payload));
    // 3 ends the channel: further bytes fail the counter check above.
    counter = 3;
    return 1;
}

// Picks the decoder for a report's command byte; any other command gets nullptr, and no decoder
// runs.
ReportDecoder reportDecoderFor(int command) {
    switch (command) {
        case wire::kSwitchPanelReport16:
            return decodeReport16;
        case wire::kSwitchPanelReport17:
            return decodeReport17;
        case wire::kSwitchPanelReport18:
            return decodeReport18;
        case wire::kSwitchPanelReport19:
            return decodeReport19;
        case wire::kTrimReport:
            return decodeTrimReport;
        case wire::kPowerQuadrantReport:
            return decodePowerQuadrantReport;
        case wire::kGearReport:
            return decodeGearReport;
        default:
            return nullptr;
    }
}
