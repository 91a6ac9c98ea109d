// The framing facts of the mainboard's byte stream and of the tool's output frames, in one place
// for the decoder, the monitor's link counts and event records, and the panel simulator.
//
// Inbound: a byte with bit 7 clear is a command (0..127) that opens a record; a byte with bit 7
// set is a data byte whose low 7 bits are its payload. The module reports start with a sub-code
// byte; identity and mainboard records carry their data bytes directly.
#pragma once

#include <cstdint>
#include <limits>

namespace wire {

constexpr std::uint8_t kDataBit = 0x80;
constexpr std::uint8_t kPayloadMask = 0x7F;

constexpr bool opensRecord(std::uint8_t byte) {
    return (byte & kDataBit) == 0;
}
constexpr std::uint8_t payloadOf(std::uint8_t byte) {
    return static_cast<std::uint8_t>(byte & kPayloadMask);
}
constexpr std::uint8_t dataByte(unsigned payload) {
    return static_cast<std::uint8_t>(kDataBit | (payload & kPayloadMask));
}

// Commands of the module input reports: the command is the module's type.
constexpr std::uint8_t kSwitchPanelReport16 = 16;
constexpr std::uint8_t kSwitchPanelReport17 = 17;
constexpr std::uint8_t kSwitchPanelReport18 = 18;
constexpr std::uint8_t kSwitchPanelReport19 = 19;
constexpr std::uint8_t kTrimReport = 24;
constexpr std::uint8_t kPowerQuadrantReport = 98;
constexpr std::uint8_t kGearReport = 99;

// Commands of the mainboard's own records.
constexpr std::uint8_t kModuleIdentity = 112;           // module type, version
constexpr std::uint8_t kMainboardHigh = 115;            // high half of the mainboard number
constexpr std::uint8_t kMainboardLow = 116;             // low half
constexpr std::uint8_t kMainboardIdentification = 120;  // five parts
constexpr int kIdentificationParts = 5;

// Sub-codes of the trim, gear and power-quadrant reports.
constexpr std::uint8_t kTrimStepSubCode = 45;    // '-': one elevator-trim step
constexpr std::uint8_t kRudderTrimSubCode = 46;  // '.': the rudder-trim position
constexpr std::uint8_t kGearStateSubCode = 4;
constexpr std::uint8_t kToggleSubCode = 58;  // ':': the TOGA switch of the quadrant
// The analogue channels' sub-codes, channel 0 first.
constexpr std::uint8_t kChannelSubCodes[6] = {3, 8, 9, 10, 11, 12};

// The received slot that records the elevator trim's last direction; the monitor reports the
// running trim count there instead of the slot's value.
constexpr int kTrimDirectionSlot = 35;

// A record that ends itself on its last data byte: while it is still open it is incomplete.
constexpr std::int16_t kEndsItself = std::numeric_limits<std::int16_t>::max();

// The decoder's data-byte count of a whole record of the command (sub-code included for the
// module reports); 0 for a command without a handler, which is never incomplete.
constexpr std::int16_t wholeRecordLength(int command) {
    switch (command) {
        case kSwitchPanelReport16:
        case kSwitchPanelReport17:
        case kSwitchPanelReport18:
        case kSwitchPanelReport19:
        case kPowerQuadrantReport:
            return 3;  // sub-code and two data bytes (the TOGA record ends itself earlier)
        case kTrimReport:
            return 2;
        case kGearReport:
            return kEndsItself;
        case kModuleIdentity:
            return 2;
        case kMainboardHigh:
        case kMainboardLow:
            return kEndsItself;
        case kMainboardIdentification:
            return kIdentificationParts;
        default:
            return 0;
    }
}

// Output frames, 11 bytes:
//   0: start  1: bytes that follow  2: module type  3: 0  4: header checksum over 1..3
//   5: command byte  6..9: data bytes  10: checksum over 1..9
constexpr std::uint8_t kFrameStart = 0x78;
constexpr std::uint8_t kFrameLength = 9;  // bytes after the length byte
constexpr int kFrameHeaderSize = 5;       // start, length, module, 0, header checksum

constexpr std::uint8_t kTrimIndicatorModule = 24;
constexpr std::uint8_t kTrimIndicatorCommand = 0x59;
constexpr std::uint8_t kGearLightsModule = 99;
constexpr std::uint8_t kGearLightsCommand = 0x20;
constexpr std::uint8_t kHobbsModule = 97;
constexpr std::uint8_t kHobbsCommand = 0x02;

}  // namespace wire
