// The hardware scan's rows listed in the connection window, and the choice of one of them.
#include "dialogs/connection_window.h"

#include "dialogs/connection_table.h"
#include "dialogs/window_switch.h"
#include "link/connection_scan.h"
#include "ui/connection_window_ids.h"
#include "window/shell_state.h"

namespace {

// Appends a row and its list line together, so that list row i always shows table row i. A
// table that is full takes no more rows, and the list then takes no more lines either.
void addConnection(WindowHandle window, std::int16_t kind, std::int16_t index, const char* label) {
    // The list line is added only when the table took the row, which keeps the two in step.
    if (appendConnection(kind, index, label) != 0) {
        windowServices().listAddString(window, kConnectionListId, label);
    }
}

// Both speed buttons always change together.
void enableSpeedChoice(WindowHandle window, bool enabled) {
    windowServices().enableItem(window, kSpeed9600Id, enabled);
    windowServices().enableItem(window, kSpeed38400Id, enabled);
}

void handleSelectionChange(WindowHandle window) {
    WindowServices& services = windowServices();
    ConnectionTable& table = connectionTable();
    // Out of range covers no list selection (negative) and an index past the table. The window
    // then has no selection, OK is disabled and the speed buttons are greyed.
    const int selection = services.listCurrentSelection(window, kConnectionListId);
    if (selection < 0 || selection >= table.connectionCount) {
        table.selectedConnection = -1;
        services.enableItem(window, kConnectionOkId, false);
        enableSpeedChoice(window, false);
        return;
    }
    // List row i is table row i because addConnection adds them together.
    table.selectedConnection = static_cast<std::int16_t>(selection);
    services.enableItem(window, kConnectionOkId, true);
    // The adapter always runs at 38400 baud: the speed only matters for a COM port.
    enableSpeedChoice(window, table.rows[selection].kind != kUsbConnection);
}

}  // namespace

void scanHardware(WindowHandle window) {
    WindowServices& services = windowServices();
    ConnectionTable& table = connectionTable();

    // The notice is shown and painted before the scan, which runs synchronously below. The scan
    // still runs when the notice cannot be created.
    const WindowHandle notice = services.createDialog("PORTSCANWINZR8", window);
    if (notice != nullptr) {
        services.setWindowPosition(notice, 100, 100);
        services.showWindow(notice, ShowCommand::Show);
        services.updateWindow(notice);
    }

    table.selectedConnection = -1;
    for (int row = 0; row < table.connectionCount; ++row) {
        services.listDeleteString(window, kConnectionListId, 0);
    }
    table.connectionCount = 0;

    // OK and the speed buttons stay disabled until handleSelectionChange sees a valid row. The
    // radio group is shown on 9600.
    services.enableItem(window, kConnectionOkId, false);
    enableSpeedChoice(window, false);
    services.checkRadioButton(window, kSpeed9600Id, kSpeed38400Id, kSpeed9600Id);

    for (const ConnectionEntry& row : scanConnections()) {
        addConnection(window, row.kind, row.index, row.label);
    }

    if (notice != nullptr) {
        services.destroyWindow(notice);
    }
}

int connectionWindowProc(WindowHandle window, const WindowMessage& message) {
    WindowServices& services = windowServices();
    ShellState& shell = shellState();
    switch (message.kind) {
        case MessageKind::Create:
            services.setWindowPosition(window, 15, 15);
            return 1;
        case MessageKind::Destroy:
            // Cleared only if this window is still current, so nothing destroys it a second time.
            if (shell.currentWindow == window) {
                shell.currentWindow = nullptr;
            }
            // A switch to kQuitTarget happens only when shell.switchingGuard is 0.
            if (shell.switchingGuard == 0) {
                switchWindow(kQuitTarget);
            }
            return 0;
        case MessageKind::Command:
            break;
        default:
            return 0;
    }

    ConnectionTable& table = connectionTable();
    switch (message.controlId) {
        case kConnectionQuitId:
            switchWindow(kQuitTarget);
            return 1;
        case kConnectionOkId:
            switchWindow(kTestWindowTarget);
            return 1;
        case kConnectionListId:
            if (message.notification == kListSelectionChanged) {
                handleSelectionChange(window);
                return 0;
            }
            // A double click opens the test window only when an earlier selection change stored a
            // valid row.
            if (message.notification == kListDoubleClick && table.selectedConnection != -1) {
                switchWindow(kTestWindowTarget);
                return 1;
            }
            return 0;
        case kSpeed9600Id:
        case kSpeed38400Id:
            services.checkRadioButton(window, kSpeed9600Id, kSpeed38400Id, message.controlId);
            // The value is the offset from kSpeed9600Id: 0 for the 9600 button and nonzero for the
            // other, which selectedSerialBaudRate maps to the fast rate.
            table.speedChoice = static_cast<std::int16_t>(message.controlId - kSpeed9600Id);
            return 0;
        default:
            return 0;
    }
}

int openConnectionWindow() {
    WindowServices& services = windowServices();
    ShellState& shell = shellState();
    // currentWindow is cleared before the old window is destroyed, so that window's Destroy
    // handling no longer finds itself current.
    if (shell.currentWindow != nullptr) {
        const WindowHandle old = shell.currentWindow;
        shell.currentWindow = nullptr;
        services.destroyWindow(old);
    }
    const WindowHandle window = services.createDialog(kConnectionWindowClass, nullptr);
    // Stored even when null, so a failed create leaves no current window.
    shell.currentWindow = window;
    if (window == nullptr) {
        return 0;
    }
    // The list is filled before the window is first shown.
    scanHardware(window);
    services.showWindow(window, ShowCommand::Show);
    services.updateWindow(window);
    return 1;
}
