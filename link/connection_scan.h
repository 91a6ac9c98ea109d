// The hardware scan: one row per COM port (COM1..COM8) that can be opened now and per FTDI
// adapter that tells its description, serial ports first. The connection window lists the rows
// and the monitor prints them; either then opens one with openDeviceLink.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kMaxConnections = 100;
constexpr int kConnectionLabelSize = 256;
constexpr std::int16_t kSerialConnection = 0;
constexpr std::int16_t kUsbConnection = 1;
constexpr int kFirstProbedPort = 1;
constexpr int kLastProbedPort = 8;

struct ConnectionEntry {
    std::int16_t kind = kSerialConnection;  // 0 serial COM port, 1 USB (FTDI) adapter
    std::int16_t index = 0;  // serial: port number - 1 (0 = COM1); USB: device index at scan time
    char label[kConnectionLabelSize] = {};  // what the list shows: "COMM - COM3", "USB - ..."
};

// A row of that kind and index; label is copied and cut to fit.
ConnectionEntry makeConnectionEntry(std::int16_t kind, std::int16_t index, const char* label);

// Probes COM1..COM8, then opens every adapter to read its description and closes it again. An
// adapter with a blank EEPROM is listed as "USB - Nicht programmiert"; one whose description
// cannot be read, or that does not open, is left out. At most kMaxConnections rows: the ones
// after are dropped (their adapters are still opened and closed).
std::vector<ConnectionEntry> scanConnections();
