// The program's frame: start-up, the single-instance rule, the bitmap table and the message loop.
// Switching between the two windows is theirs (dialogs/window_switch.h).
#pragma once

#include <cstdint>

#include "dialogs/window_switch.h"
#include "window/shell_state.h"
#include "window/window_services.h"

// Registers the two window classes unless another copy of the tool runs, in which case that
// copy's window is restored and brought forward. 1 when both classes are registered, else 0.
int registerWindowClasses();

// The whole run, from start-up to the end of the message loop. Returns the exit code: 0.
int runTool();

// runTool in its three parts, for drivers that run the loop themselves: start-up up to the
// connection window (0 when another copy runs or the classes were refused: nothing to run),
// and the end of the run after the loop (the still-open window destroyed).
int startTool();
void finishTool();
