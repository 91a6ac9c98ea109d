// Finding and opening the port or adapter the monitor watches, through the same scan and device
// link as the desktop program.
#pragma once

#include <string>
#include <vector>

#include "link/connection_scan.h"

// The labels of the hardware scan's rows (scanConnections), in its order.
std::vector<std::string> connectionLabels(const std::vector<ConnectionEntry>& rows);

// The row of the scan that name means: its number (1 for the first row), its label, or a short
// serial name such as "COM3" for "COMM - COM3" (case does not matter). -1 when none matches.
int findConnection(const std::vector<std::string>& labels, const std::string& name);

// Opens that row of the scan at speed (serial rows; adapters always run at 38400). false with a
// one-line error when it could not be opened.
bool openConnection(const ConnectionEntry& row, int speed, std::string& error);

// The COM port a name means: 5 for "COM5" or "COMM - COM5" (any case); 0 when it names none.
int comPortNumber(const std::string& name);

// Why the COM port the name means does not open, for the user: "COM5 (/dev/pts/7): <reason>",
// the device being the path the port map gives it where that is not the port's own name. Empty
// when the name is no COM port or the platform cannot tell.
std::string explainPortFailure(const std::string& name);
