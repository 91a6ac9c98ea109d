// The device link: the one open COM port or FTDI adapter, and the row and speed it was opened
// for. The protocol only reads and writes through it. The build picks which definition of the two
// is linked: the real link below over the serial-port and FTDI services, or a stand-in (a capture
// file in zr8-decode, a scripted fake in the protocol tests).
#pragma once

#include <cstdint>

#include "link/connection_scan.h"
#include "link/ftdi_service.h"
#include "link/serial_port_service.h"

constexpr std::uint32_t kDeviceLinkReadSize = 100;
constexpr std::uint32_t kSlowSerialBaudRate = 9600;
constexpr std::uint32_t kFastSerialBaudRate = 38400;
// An adapter always runs at this speed, whatever speed a COM port would have been given.
constexpr std::uint32_t kAdapterBaudRate = 38400;

struct DeviceLinkState {
    SerialPort serialHandle = nullptr;  // null = no COM port open
    FtdiHandle usbHandle = nullptr;     // null = no USB adapter open
    bool gone = false;                  // the last read found the open port or adapter gone
    // The row last opened, whether or not it opened: its kind says which handle reads and writes
    // use. A copy, so the caller's list may change or go.
    ConnectionEntry row;
    std::uint32_t baudRate = 0;  // the speed it was opened at; 0 before the first open
};

DeviceLinkState& deviceLinkState();

// Opens row as its kind says and keeps it: a USB row's adapter (device index row.index) at
// 38400 baud 8N1, a serial row's COM port (number row.index + 1) at serialBaudRate 8N1 with
// reads that never wait. A row of another kind opens nothing. An earlier adapter handle never
// survives opening a USB row, whether it opens or not; the handle of the row's kind is null
// afterwards unless the open worked.
void openDeviceLink(const ConnectionEntry& row, std::uint32_t serialBaudRate);

// Copies the bytes that have already arrived, at most 100, into buffer and returns their count;
// 0 when nothing has arrived or nothing is open. Never waits. Reads and writes use the handle of
// the kind of the row last opened.
std::uint32_t readDeviceLink(std::uint8_t (&buffer)[kDeviceLinkReadSize]);

// Whether the open port or adapter went away (unplugged, or the other side of a pty closed), as
// the last readDeviceLink found; reads give nothing from then on. false while nothing is open
// and after each open. Only the monitor asks; the desktop program goes on polling as before.
bool deviceLinkGone();

// Hands length bytes to the open port or adapter. 1 when the write was issued, 0 when nothing
// is open (nothing is written).
int writeDeviceLink(const std::uint8_t* bytes, std::uint32_t length);

// Closes whatever is open.
void closeDeviceLink();
