// The inbound stream decoder: splits the mainboard's bytes into records and hands them to the
// module report decoders and the module registry, and keeps the mainboard's identity. It changes
// state only; the test window's display and the programs without a window read it from there.
//
// Wire format: a byte with bit 7 clear is a command (0..127) that opens a record; a byte with
// bit 7 set is a data byte whose low 7 bits are its payload. A record ends at the next command
// byte or at the first data byte that its handler does not accept.
#pragma once

#include <cstdint>

#include "protocol/wire_format.h"

constexpr std::int16_t kNoCommand = -9999;
constexpr std::int32_t kNoMainboardHalf = -9999;
constexpr int kIdentificationParts = wire::kIdentificationParts;

enum class MainboardIdentityKind : std::uint8_t { None, Number, Identification };

// What the mainboard last told about itself: its number (two halves) or its identification
// (five parts), whichever record completed last.
struct MainboardIdentity {
    MainboardIdentityKind kind = MainboardIdentityKind::None;
    std::int32_t number = 0;
    std::int32_t parts[kIdentificationParts] = {};
    // The decoder's change count when a record last completed (a repeat of the same identity
    // counts too): a reader that keeps the count it last showed knows when to show it again.
    std::uint32_t changedAt = 0;
};

struct DecoderState {
    std::int16_t currentCommand = kNoCommand;
    std::int16_t dataByteCounter = 0;
    std::uint8_t subCode = 255;  // 255 = none yet
    std::int16_t consumed = 0;
    std::int32_t mainboardHigh = kNoMainboardHalf;
    std::int32_t mainboardLow = kNoMainboardHalf;
    std::int32_t identificationParts[kIdentificationParts] = {-1, -1, -1, -1, -1};
    MainboardIdentity mainboard;
    // Counts the changes to the mainboard's identity and to the module list together, so that
    // a reader can show the two in the order they happened.
    std::uint32_t identityChanges = 0;
};

DecoderState& decoderState();

// Runs one byte through the decoder. Returns 1 when it changed something the test window shows.
int decodeByte(std::uint8_t byte);

// One poll cycle: reads what has arrived (at most 100 bytes) from the device link and decodes
// it. Returns 1 when at least one byte changed something the test window shows, else 0.
int pollInput();
