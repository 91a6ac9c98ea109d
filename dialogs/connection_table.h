// The connection window's table: the rows of the last hardware scan, in the order its list
// shows them, the row the user selected and the serial line speed chosen. The link never reads
// it: the test window opens the selected row at the chosen speed.
#pragma once

#include <cstdint>

#include "link/connection_scan.h"

constexpr int kConnectionTableSize = kMaxConnections;

struct ConnectionTable {
    ConnectionEntry rows[kConnectionTableSize];
    std::int16_t connectionCount = 0;
    std::int16_t selectedConnection = -1;  // -1 = none
    std::int16_t speedChoice = 0;          // 0 = 9600 baud, anything else 38400 baud
};

ConnectionTable& connectionTable();

// Appends a row; label is copied and cut to fit. Returns 0, and changes nothing, when the table
// is full.
int appendConnection(std::int16_t kind, std::int16_t index, const char* label);

// The selected row, or null when none is selected (or the selection is not a valid row).
const ConnectionEntry* selectedConnectionEntry();
// The serial line speed speedChoice stands for: 9600 or 38400 baud.
std::uint32_t selectedSerialBaudRate();
