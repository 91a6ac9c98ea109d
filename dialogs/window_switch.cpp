/*
 * Routes a switch request: -1 asks to quit, 0 or 1 opens the connection or test window under a set
 * guard, and any other target or failed opening shows an error box and posts quit.
 */
#include "dialogs/window_switch.h"

#include "dialogs/connection_window.h"
#include "dialogs/test_window.h"
#include "window/shell_state.h"

void switchWindow(std::int16_t target) {
    WindowServices& services = windowServices();
    if (target == kQuitTarget) {
        requestQuit();
        return;
    }
    ShellState& shell = shellState();
    int opened = 0;
    if (target == kConnectionWindowTarget || target == kTestWindowTarget) {
        shell.switchingGuard = 1;
        opened = target == kConnectionWindowTarget ? openConnectionWindow() : openTestWindow();
    }
    // Cleared on every non-quit path, including unknown targets, where it was never set.
    shell.switchingGuard = 0;
    if (opened == 0) {
        services.messageBox("Can't open window!", "Error");
        services.postQuit(0);
    }
}
