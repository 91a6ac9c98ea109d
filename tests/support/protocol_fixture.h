// Puts the whole panel protocol back to its start-of-run state between tests, with a recording
// window services and a scripted device link. Polls and fed bytes are shown on the recording
// screen as the test window shows them: the mainboard read-out and the module list from state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_device_link.h"
#include "tests/support/recording_window_services.h"

using Bytes = std::vector<std::uint8_t>;

void resetProtocolState();

class ProtocolTest : public ::testing::Test {
  protected:
    ProtocolTest();

    // Lets bytes arrive and runs poll cycles until the link is drained; returns the OR of their
    // results.
    int poll(const Bytes& bytes);
    // Runs each byte through the decoder directly; returns the result for the last one.
    int feed(const Bytes& bytes);

    std::int16_t slot(int n) const;
    // What the screen shows.
    std::string mainboardText() const;
    std::vector<std::string> moduleLines() const;
    // The read-out's text as made from the decoder's state, without a window.
    static std::string stateMainboardText();

    RecordingWindowServices screen;
    WindowHandle window = nullptr;
};
