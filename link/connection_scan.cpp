// The hardware scan over the process-wide serial port and FTDI services.
#include "link/connection_scan.h"

#include <cstdio>
#include <cstring>

#include "link/ftdi_service.h"
#include "link/serial_port_service.h"

namespace {

// Appends a row while there is room for it.
void addRow(std::vector<ConnectionEntry>& rows, std::int16_t kind, std::int16_t index,
            const char* label) {
    if (rows.size() < static_cast<std::size_t>(kMaxConnections)) {
        rows.push_back(makeConnectionEntry(kind, index, label));
    }
}

void scanAdapters(std::vector<ConnectionEntry>& rows) {
    FtdiService& ftdi = ftdiService();
    std::uint32_t count = 0;
    if (ftdi.countDevices(count) != kFtdiOk || count == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        FtdiHandle handle = nullptr;
        if (ftdi.openByIndex(index, handle) != kFtdiOk || handle == nullptr) {
            continue;
        }
        char description[kFtdiDescriptionSize] = {};
        const FtdiStatus status = ftdi.readDescription(handle, description);
        char label[kConnectionLabelSize];
        if (status == kFtdiOk) {
            // The adapter fills all 64 bytes as it likes: take no more than the buffer holds,
            // terminated or not.
            const int length = static_cast<int>(strnlen(description, sizeof description));
            std::snprintf(label, sizeof label, "USB - %.*s", length, description);
            addRow(rows, kUsbConnection, static_cast<std::int16_t>(index), label);
        } else if (status == kFtdiEepromNotProgrammed) {
            addRow(rows, kUsbConnection, static_cast<std::int16_t>(index),
                   "USB - Nicht programmiert");
        }
        ftdi.close(handle);
        if (i >= 0x7FFF) {
            break;  // a row keeps the device index in 16 bits
        }
    }
}

}  // namespace

ConnectionEntry makeConnectionEntry(std::int16_t kind, std::int16_t index, const char* label) {
    ConnectionEntry row;
    row.kind = kind;
    row.index = index;
    std::snprintf(row.label, sizeof row.label, "%s", label);
    return row;
}

std::vector<ConnectionEntry> scanConnections() {
    std::vector<ConnectionEntry> rows;
    SerialPortService& serial = serialPortService();
    for (int port = kFirstProbedPort; port <= kLastProbedPort; ++port) {
        if (!serial.probePort(port)) {
            continue;  // missing, or held by another program
        }
        char label[kConnectionLabelSize];
        std::snprintf(label, sizeof label, "COMM - COM%d", port);
        addRow(rows, kSerialConnection, static_cast<std::int16_t>(port - 1), label);
    }
    scanAdapters(rows);
    return rows;
}
