/*
 * Gives each protocol test a fresh start and a recording screen to read back. resetProtocolState
 * swaps every process-wide protocol store and the fake link for default values. ProtocolTest calls
 * it first, then builds the test window. poll sends bytes through the fake link and the real poll
 * cycle. feed skips the link and gives bytes straight to the decoder. Both redraw the identity
 * display from state.
 */
#include "tests/support/protocol_fixture.h"

#include "protocol/module_registry.h"
#include "protocol/output_frames.h"
#include "protocol/report_state.h"
#include "protocol/stream_decoder.h"
#include "ui/identity_display.h"
#include "ui/identity_text.h"
#include "ui/test_window_ids.h"

void resetProtocolState() {
    reportState() = ReportState{};
    decoderState() = DecoderState{};
    moduleRegistry() = ModuleRegistry{};
    identityDisplay() = IdentityDisplayState{};
    outputState() = OutputState{};
    resetFakeDeviceLink();
}

ProtocolTest::ProtocolTest() {
    resetProtocolState();
    window = screen.createDialog("SERIALWINZR8", nullptr);
    screen.presetText(window, kMainboardReadoutId, "-");
    // The log is cleared here so that a test reads only the calls it causes itself, and not the
    // dialog creation or the preset.
    screen.clearLog();
}

int ProtocolTest::poll(const Bytes& bytes) {
    fakeDeviceLink().arrive(bytes);
    int changed = 0;
    // Each cycle may take only part of what arrived, so the loop runs until the link reports it is
    // drained.
    while (!fakeDeviceLink().drained()) {
        const int polled = pollInput();
        // Only a cycle that reported a change redraws the identity, so a quiet cycle adds nothing
        // to the screen log.
        if (polled != 0) {
            updateIdentity(window);
        }
        changed |= polled;
    }
    return changed;
}

int ProtocolTest::feed(const Bytes& bytes) {
    int last = 0;
    for (std::uint8_t byte : bytes) {
        // Unlike poll, the identity is redrawn after every byte, so a test can watch the read-out
        // change part way through a record.
        last = decodeByte(byte);
        updateIdentity(window);
    }
    return last;
}

std::int16_t ProtocolTest::slot(int n) const {
    return reportState().receivedSlots[n];
}

std::string ProtocolTest::mainboardText() const {
    return screen.control(window, kMainboardReadoutId).text;
}

std::vector<std::string> ProtocolTest::moduleLines() const {
    return screen.control(window, kModuleListId).rows;
}

std::string ProtocolTest::stateMainboardText() {
    char text[kMainboardTextSize];
    ::mainboardText(decoderState().mainboard, text);
    return text;
}
