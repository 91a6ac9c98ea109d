// The connection window: the rows of the hardware scan (link/connection_scan.h) listed, and the
// choice of a row and of the serial line speed.
#pragma once

#include "window/window_services.h"

constexpr const char* kConnectionWindowClass = "CONNECTIONWINZR8";

// Runs the hardware scan behind a notice and fills the connection table and the window's list
// with its rows.
void scanHardware(WindowHandle window);

// Destroys the current window, creates the connection window, scans the hardware into it and
// shows it. 1 on success, 0 when the window could not be created.
int openConnectionWindow();

// The window procedure of the connection window's class. 1 when the message was handled.
int connectionWindowProc(WindowHandle window, const WindowMessage& message);
