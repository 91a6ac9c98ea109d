// Framing of the inbound byte stream, the identity record and the two mainboard records.
#include "protocol/stream_decoder.h"

#include "link/device_link.h"
#include "protocol/module_registry.h"
#include "protocol/module_reports.h"
#include "protocol/wire_format.h"

namespace {

using wire::kMainboardHigh;
using wire::kMainboardIdentification;
using wire::kMainboardLow;
using wire::kModuleIdentity;

int decodeModuleIdentity(DecoderState& state, std::uint8_t payload) {
    if (state.dataByteCounter >= 2) {
        return 0;  // not consumed: the record ends
    }
    ModuleRegistry& registry = moduleRegistry();
    if (state.dataByteCounter == 0) {
        registry.currentModuleType = payload;
    } else {
        if (recordModuleVersion(payload) != 0) {
            registry.listChangedAt = ++state.identityChanges;
        }
        registry.currentModuleType = -1;
    }
    state.dataByteCounter = static_cast<std::int16_t>(state.dataByteCounter + 1);
    state.consumed = 1;
    return 1;
}

// The mainboard sends the two halves of its number in either order, in separate records; the
// number is complete once both have come. The byte is never consumed: one data byte per record.
int decodeMainboardHalf(DecoderState& state, std::uint8_t payload) {
    (state.currentCommand == kMainboardHigh ? state.mainboardHigh : state.mainboardLow) = payload;
    if (state.mainboardHigh != kNoMainboardHalf && state.mainboardLow != kNoMainboardHalf) {
        MainboardIdentity& mainboard = state.mainboard;
        mainboard.kind = MainboardIdentityKind::Number;
        mainboard.number = state.mainboardHigh * 128 + state.mainboardLow;
        mainboard.changedAt = ++state.identityChanges;
        state.mainboardHigh = kNoMainboardHalf;
        state.mainboardLow = kNoMainboardHalf;
    }
    return 1;
}

// Five data bytes b1..b5, kept whole once the fifth has come.
int decodeMainboardIdentification(DecoderState& state, std::uint8_t payload) {
    if (state.dataByteCounter < kIdentificationParts) {
        state.identificationParts[state.dataByteCounter] = payload;
        state.dataByteCounter = static_cast<std::int16_t>(state.dataByteCounter + 1);
        state.consumed = 1;
    }
    if (state.dataByteCounter < kIdentificationParts) {
        return 0;
    }
    const std::int32_t* part = state.identificationParts;
    for (int i = 0; i < kIdentificationParts; ++i) {
        if (part[i] == -1) {
            return 0;
        }
    }
    MainboardIdentity& mainboard = state.mainboard;
    mainboard.kind = MainboardIdentityKind::Identification;
    for (int i = 0; i < kIdentificationParts; ++i) {
        mainboard.parts[i] = part[i];
    }
    mainboard.changedAt = ++state.identityChanges;
    for (std::int32_t& p : state.identificationParts) {
        p = -1;
    }
    return 1;
}

}  // namespace

DecoderState& decoderState() {
    static DecoderState state;
    return state;
}

int decodeByte(std::uint8_t byte) {
    DecoderState& state = decoderState();
    const std::uint8_t payload = wire::payloadOf(byte);
    const bool isCommand = wire::opensRecord(byte);

    if (isCommand || state.currentCommand == kNoCommand) {
        // A data byte outside a record does not open one.
        if (isCommand) {
            state.currentCommand = byte;
        }
        // The identity record keeps the sub-code of the report it interrupted.
        if (state.currentCommand != kModuleIdentity) {
            state.subCode = 255;
        }
        state.dataByteCounter = 0;
        state.consumed = 1;
        return 0;
    }

    state.consumed = 0;
    int changed = 0;
    if (ReportDecoder decoder = reportDecoderFor(state.currentCommand)) {
        changed = decoder(payload, state.consumed, state.subCode, state.dataByteCounter) != 0;
    } else {
        switch (state.currentCommand) {
            case kModuleIdentity:
                changed = decodeModuleIdentity(state, payload);
                break;
            case kMainboardHigh:
            case kMainboardLow:
                changed = decodeMainboardHalf(state, payload);
                break;
            case kMainboardIdentification:
                changed = decodeMainboardIdentification(state, payload);
                break;
            default:
                break;  // a command without a handler: its data is dropped
        }
    }
    if (state.consumed == 0) {
        state.currentCommand = kNoCommand;
    }
    return changed;
}

int pollInput() {
    std::uint8_t buffer[kDeviceLinkReadSize];
    std::uint32_t count = readDeviceLink(buffer);
    if (count > kDeviceLinkReadSize) {
        count = kDeviceLinkReadSize;  // a link never reports more than it was given room for
    }
    int changed = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        changed |= decodeByte(buffer[i]);
    }
    return changed;
}
