// Scan, choice and opening of a connection for the monitor.
#include "monitor/program/connection.h"

#include <cctype>
#include <cstdlib>

#include "link/device_link.h"
#include "link/serial_port_service.h"

namespace {

// toupper gets the unsigned char value, since a negative char other than EOF is outside its
// domain.
std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// A device path from the port map as one line of plain text: the map comes from the user's
// environment and file, and a control byte in it must not reach the terminal.
std::string printable(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

// Accepts "COM1" to "COM8" in any case, optionally after "COMM - "; anything else, COM9 and COM10
// included, gives 0.
int comPortNumber(const std::string& name) {
    std::string text = upper(name);
    if (text.rfind("COMM - ", 0) == 0) {
        text.erase(0, 7);
    }
    if (text.size() != 4 || text.rfind("COM", 0) != 0 || text[3] < '1' || text[3] > '8') {
        return 0;
    }
    return text[3] - '0';
}

std::string explainPortFailure(const std::string& name) {
    const int port = comPortNumber(name);
    if (port == 0) {
        return {};
    }
    // Only a port numbered 1 to 8 is passed to the service; an empty reason means it has nothing
    // to explain.
    const SerialPortService::OpenFailure failure = serialPortService().explainOpenFailure(port);
    if (failure.reason.empty()) {
        return {};
    }
    // The device path goes through printable before it is shown.
    const std::string device = failure.device.empty() ? "" : " (" + printable(failure.device) + ")";
    return "COM" + std::to_string(port) + device + ": " + failure.reason;
}

std::vector<std::string> connectionLabels(const std::vector<ConnectionEntry>& rows) {
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (const ConnectionEntry& row : rows) {
        labels.emplace_back(row.label);
    }
    return labels;
}

// One to four digits are a 1-based row number: "2" gives index 1, and "0" or a number past the
// list gives -1. Any other name matches a label in any case, with or without the "COMM - " prefix.
int findConnection(const std::vector<std::string>& labels, const std::string& name) {
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
        name.size() <= 4) {
        const int number = std::atoi(name.c_str());
        return number >= 1 && number <= static_cast<int>(labels.size()) ? number - 1 : -1;
    }
    const std::string wanted = upper(name);
    for (std::size_t row = 0; row < labels.size(); ++row) {
        const std::string label = upper(labels[row]);
        if (label == wanted || label == "COMM - " + wanted) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

bool openConnection(const ConnectionEntry& entry, int speed, std::string& error) {
    // Only 9600 selects the slow rate; any other speed uses the fast one.
    openDeviceLink(entry, speed == 9600 ? kSlowSerialBaudRate : kFastSerialBaudRate);
    const DeviceLinkState& link = deviceLinkState();
    // Failure is read from the link state: with neither a serial nor a USB handle, nothing was
    // opened.
    if (link.serialHandle == nullptr && link.usbHandle == nullptr) {
        const std::string explained = explainPortFailure(entry.label);
        // The service's specific reason is used when there is one; otherwise the message names the
        // likely causes.
        error = !explained.empty()
                    ? "cannot open " + explained
                    : std::string("cannot open ") + entry.label +
                          " (in use by another program, or unplugged since the scan)";
        return false;
    }
    return true;
}
