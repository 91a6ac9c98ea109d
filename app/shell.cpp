// Start-up and the single-instance rule.
#include "app/shell.h"

#include <cstdio>

#include "dialogs/connection_window.h"
#include "dialogs/test_window.h"
#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "ui/indicator_display.h"

namespace {

constexpr const char* kTestWindowClass = "SERIALWINZR8";

// Brings a running copy's window forward; true when there was one.
bool activateRunningCopy(const char* className) {
    WindowServices& services = windowServices();
    const WindowHandle running = services.findWindow(className);
    if (running == nullptr) {
        return false;
    }
    if (services.isIconic(running)) {
        services.showWindow(running, ShowCommand::Restore);
    }
    services.setForegroundWindow(running);
    return true;
}

void loadBitmaps() {
    ShellState& shell = shellState();
    char name[16];
    for (int n = 1; n <= kBitmapCount; ++n) {
        std::snprintf(name, sizeof name, "BILD%d", n);
        shell.bitmaps[n - 1] = windowServices().loadBitmap(name);
    }
}

}  // namespace

int registerWindowClasses() {
    if (activateRunningCopy(kConnectionWindowClass) || activateRunningCopy(kTestWindowClass)) {
        return 0;
    }
    WindowServices& services = windowServices();
    if (services.registerWindowClass(kConnectionWindowClass, connectionWindowProc) == 0) {
        return 0;
    }
    return services.registerWindowClass(kTestWindowClass, testWindowProc);
}

int startTool() {
    if (registerWindowClasses() == 0) {
        return 0;  // another copy runs (it was brought forward) or the classes were refused
    }
    loadBitmaps();
    clearShownSlots();
    clearReceivedSlots();
    resetModuleRegistry();
    switchWindow(kConnectionWindowTarget);
    return 1;
}

void finishTool() {
    ShellState& shell = shellState();
    if (shell.currentWindow != nullptr) {
        // For the test window this runs its shutdown: every output off, the link closed.
        const WindowHandle last = shell.currentWindow;
        shell.currentWindow = nullptr;
        windowServices().destroyWindow(last);
    }
}

int runTool() {
    if (startTool() == 0) {
        return 0;
    }
    const int exitCode = windowServices().runMessageLoop();
    finishTool();
    return exitCode;
}
