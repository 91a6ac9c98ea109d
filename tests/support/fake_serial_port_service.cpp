/*
 * Simulates serial ports in memory, keyed by port number, for code that calls a serial port
 * service. Tests shape each port first: they make it present or held, make configuration or reads
 * fail, overstate read counts, and queue incoming bytes. The service calls then act on those
 * ports, and each one appends a text entry to a log that logOf filters by prefix. openPort gives
 * each successful open a new token, and the handle is computed from that token. Every later call
 * goes through use(), which finds the port whose open token yields the handle; otherwise it logs
 * the call as null or bad and counts it. closePort clears the token, so a handle kept after close
 * then counts as bad.
 */
#include "tests/support/fake_serial_port_service.h"

#include <algorithm>
#include <cstring>

namespace {

// Handles are opaque tokens that are never dereferenced; each open gets a new one so that a
// handle kept after its close is recognised as bad.
constexpr std::uintptr_t kHandleBase = 0x5e0000;
constexpr std::uintptr_t kHandleStep = 0x10;

// Each token maps to a distinct handle spaced kHandleStep apart, so equal handles always mean
// equal tokens.
SerialPort handleFor(std::uintptr_t token) {
    return reinterpret_cast<SerialPort>(kHandleBase + token * kHandleStep);
}

std::string comName(int portNumber) {
    return "COM" + std::to_string(portNumber);
}

}  // namespace

void FakeSerialPortService::addPort(int portNumber) {
    // operator[] creates a port with default fields if the number is new, so setup calls may come
    // in any order.
    ports_[portNumber].present = true;
}

void FakeSerialPortService::holdPort(int portNumber) {
    Port& port = ports_[portNumber];
    port.present = true;
    port.held = true;
}

void FakeSerialPortService::releasePort(int portNumber) {
    // On a number never added, this creates an entry that is not present, so probe and open still
    // fail for it.
    ports_[portNumber].held = false;
}

void FakeSerialPortService::removePort(int portNumber) {
    // Erasing also forgets any open token, so a handle from before the removal no longer matches
    // and portGone reports it gone.
    ports_.erase(portNumber);
}

void FakeSerialPortService::failConfiguration(int portNumber) {
    ports_[portNumber].failConfiguration = true;
}

void FakeSerialPortService::failReads(int portNumber) {
    ports_[portNumber].failReads = true;
}

void FakeSerialPortService::overstateReads(int portNumber, std::uint32_t extra) {
    // The extra is added to every read's return value, even when no bytes are copied.
    ports_[portNumber].overstatement = extra;
}

void FakeSerialPortService::queue(int portNumber, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t>& incoming = ports_[portNumber].incoming;
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
}

std::vector<std::string> FakeSerialPortService::logOf(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& entry : log_) {
        // Entries shorter than the prefix compare unequal and are left out.
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            matching.push_back(entry);
        }
    }
    return matching;
}

const FakeSerialPortService::Port* FakeSerialPortService::find(int portNumber) const {
    auto it = ports_.find(portNumber);
    return it == ports_.end() ? nullptr : &it->second;
}

bool FakeSerialPortService::isOpen(int portNumber) const {
    const Port* port = find(portNumber);
    // An open token of 0 marks a closed port throughout this class.
    return port != nullptr && port->openToken != 0;
}

int FakeSerialPortService::openPortCount() const {
    return static_cast<int>(std::count_if(ports_.begin(), ports_.end(), [](const auto& entry) {
        return entry.second.openToken != 0;
    }));
}

std::uint32_t FakeSerialPortService::baudRate(int portNumber) const {
    const Port* port = find(portNumber);
    return port == nullptr ? 0 : port->baudRate;
}

std::size_t FakeSerialPortService::waiting(int portNumber) const {
    const Port* port = find(portNumber);
    return port == nullptr ? 0 : port->incoming.size();
}

std::vector<std::vector<std::uint8_t>> FakeSerialPortService::writes(int portNumber) const {
    const Port* port = find(portNumber);
    return port == nullptr ? std::vector<std::vector<std::uint8_t>>{} : port->writes;
}

bool FakeSerialPortService::portGone(SerialPort handle) {
    for (const auto& [number, port] : ports_) {
        if (port.openToken != 0 && handleFor(port.openToken) == handle) {
            return false;
        }
    }
    // A handle that matches no open port is gone, but a null handle is reported as not gone.
    return handle != nullptr;
}

FakeSerialPortService::Port* FakeSerialPortService::use(const char* call, SerialPort handle,
                                                        const std::string& arguments) {
    for (auto& [number, port] : ports_) {
        if (handle != nullptr && port.openToken != 0 && handleFor(port.openToken) == handle) {
            // Logged as, for example, configure(COM3, 9600) when arguments is ", 9600".
            log_.push_back(call + ("(" + comName(number)) + arguments + ")");
            return &port;
        }
    }
    log_.push_back(call + std::string(handle == nullptr ? "(<null>" : "(<bad handle>") + arguments +
                   ")");
    ++badHandleCalls_;
    return nullptr;
}

bool FakeSerialPortService::probePort(int portNumber) {
    log_.push_back("probe(" + comName(portNumber) + ")");
    const Port* port = find(portNumber);
    // Probing succeeds only for a port that is present, not held and not already open, which are
    // the same conditions openPort checks.
    return port != nullptr && port->present && !port->held && port->openToken == 0;
}

SerialPort FakeSerialPortService::openPort(int portNumber) {
    log_.push_back("open(" + comName(portNumber) + ")");
    auto it = ports_.find(portNumber);
    if (it == ports_.end() || !it->second.present || it->second.held || it->second.openToken != 0) {
        return nullptr;
    }
    // A second open of an open port fails above, so each port holds at most one live token.
    it->second.openToken = nextToken_++;
    return handleFor(it->second.openToken);
}

bool FakeSerialPortService::configurePort(SerialPort handle, std::uint32_t baudRate) {
    Port* port = use("configure", handle, ", " + std::to_string(baudRate));
    // A failed configuration leaves the recorded baud rate unchanged.
    if (port == nullptr || port->failConfiguration) {
        return false;
    }
    port->baudRate = baudRate;
    return true;
}

void FakeSerialPortService::setReadsNonBlocking(SerialPort handle) {
    use("nonBlockingReads", handle);
}

void FakeSerialPortService::purgePort(SerialPort handle) {
    if (Port* port = use("purge", handle)) {
        port->incoming.clear();
    }
}

std::uint32_t FakeSerialPortService::readPort(SerialPort handle, std::uint8_t* buffer,
                                              std::uint32_t capacity) {
    Port* port = use("read", handle, ", " + std::to_string(capacity));
    // A failing read returns 0 and leaves the queued bytes in place.
    if (port == nullptr || port->failReads) {
        return 0;
    }
    // Copies at most capacity bytes from the front of the queue. Example: capacity 4 with 6 queued
    // copies 4, leaves 2 queued and returns 4 plus any overstatement.
    const std::size_t count = std::min<std::size_t>(capacity, port->incoming.size());
    if (count > 0) {
        std::memcpy(buffer, port->incoming.data(), count);
        port->incoming.erase(port->incoming.begin(),
                             port->incoming.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return static_cast<std::uint32_t>(count) + port->overstatement;
}

void FakeSerialPortService::writePort(SerialPort handle, const std::uint8_t* bytes,
                                      std::uint32_t length) {
    Port* port = use("write", handle, ", " + std::to_string(length));
    // A null buffer is still logged, but no write is recorded for it.
    if (port != nullptr && bytes != nullptr) {
        port->writes.emplace_back(bytes, bytes + length);
    }
}

void FakeSerialPortService::closePort(SerialPort handle) {
    if (Port* port = use("close", handle)) {
        // The port entry is kept with a zero token, so it can be reopened and will get a new
        // handle.
        port->openToken = 0;
    }
}
