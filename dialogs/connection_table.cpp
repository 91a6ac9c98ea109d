// The process-wide connection table of the connection window.
#include "dialogs/connection_table.h"

#include <cstdio>

#include "link/device_link.h"

// A function-local static: built on first use, and the one table both windows share.
ConnectionTable& connectionTable() {
    static ConnectionTable table;
    return table;
}

int appendConnection(std::int16_t kind, std::int16_t index, const char* label) {
    ConnectionTable& table = connectionTable();
    // A negative count is refused as well as a full one; in both cases nothing changes and 0 is
    // returned.
    if (table.connectionCount < 0 || table.connectionCount >= kConnectionTableSize) {
        return 0;
    }
    table.rows[table.connectionCount] = makeConnectionEntry(kind, index, label);
    table.connectionCount = static_cast<std::int16_t>(table.connectionCount + 1);
    return 1;
}

const ConnectionEntry* selectedConnectionEntry() {
    const ConnectionTable& table = connectionTable();
    // Checking against connectionCount also refuses a selection index beyond the rows the last
    // scan filled.
    if (table.selectedConnection < 0 || table.selectedConnection >= table.connectionCount) {
        return nullptr;
    }
    return &table.rows[table.selectedConnection];
}

std::uint32_t selectedSerialBaudRate() {
    return connectionTable().speedChoice != 0 ? kFastSerialBaudRate : kSlowSerialBaudRate;
}
