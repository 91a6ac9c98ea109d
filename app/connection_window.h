// The connection window: the rows of the hardware scan (link/connection_scan.h) listed, and the
// choice of a row and of the serial line speed.
#pragma once

#include "app/window_services.h"

// Runs the hardware scan behind a notice and fills the connection table and the window's list
// with its rows.
void scanHardware(WindowHandle window);

// The window procedure of the connection window's class. 1 when the message was handled.
int connectionWindowProc(WindowHandle window, const WindowMessage& message);
