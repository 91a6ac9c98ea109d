// Reads and writes run every 5 ms on the window's thread: they must not touch the heap. Every
// operator new in this test program is counted. The logging fakes allocate for their logs, so
// the link runs here over minimal services that do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "link/connection_scan.h"
#include "link/device_link.h"
#include "tests/support/counting_allocator.h"

namespace {

// Always has bytes waiting; counts what it hands over and takes.
class BusySerialPort final : public SerialPortService {
  public:
    // The counters the test compares at the end; openPort hands out the address of bytesRead as a
    // non-null handle that no method here reads.
    std::uint32_t bytesRead = 0;
    std::uint32_t bytesWritten = 0;

    bool probePort(int) override { return true; }
    SerialPort openPort(int) override { return reinterpret_cast<SerialPort>(&bytesRead); }
    bool configurePort(SerialPort, std::uint32_t) override { return true; }
    void setReadsNonBlocking(SerialPort) override {}
    void purgePort(SerialPort) override {}
    // Every read fills the whole request with 0x81 and reports all of it, so the link always gets
    // a full buffer.
    std::uint32_t readPort(SerialPort, std::uint8_t* buffer, std::uint32_t capacity) override {
        std::fill(buffer, buffer + capacity, std::uint8_t{0x81});
        bytesRead += capacity;
        return capacity;
    }
    void writePort(SerialPort, const std::uint8_t*, std::uint32_t length) override {
        bytesWritten += length;
    }
    void closePort(SerialPort) override {}
};

class BusyAdapter final : public FtdiService {
  public:
    std::uint32_t bytesRead = 0;
    std::uint32_t bytesWritten = 0;

    FtdiStatus countDevices(std::uint32_t& count) override {
        count = 1;
        return kFtdiOk;
    }
    FtdiStatus openByIndex(std::int32_t, FtdiHandle& handle) override {
        handle = reinterpret_cast<FtdiHandle>(&bytesRead);
        return kFtdiOk;
    }
    FtdiStatus readDescription(FtdiHandle, char (&)[kFtdiDescriptionSize]) override {
        // The description read reports an unprogrammed EEPROM instead of giving a name.
        return kFtdiEepromNotProgrammed;
    }
    FtdiStatus setBaudRate(FtdiHandle, std::uint32_t) override { return kFtdiOk; }
    FtdiStatus setDataCharacteristics(FtdiHandle, std::uint8_t, std::uint8_t,
                                      std::uint8_t) override {
        return kFtdiOk;
    }
    FtdiStatus setFlowControl(FtdiHandle, std::uint16_t, std::uint8_t, std::uint8_t) override {
        return kFtdiOk;
    }
    FtdiStatus purge(FtdiHandle, std::uint32_t) override { return kFtdiOk; }
    FtdiStatus setLatencyTimer(FtdiHandle, std::uint8_t) override { return kFtdiOk; }
    FtdiStatus queueStatus(FtdiHandle, std::uint32_t& waiting) override {
        // 250 bytes are always waiting, more than one read takes, so each read asks for a full
        // kDeviceLinkReadSize.
        waiting = 250;
        return kFtdiOk;
    }
    FtdiStatus read(FtdiHandle, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t& received) override {
        std::fill(buffer, buffer + length, std::uint8_t{0x82});
        bytesRead += length;
        received = length;
        return kFtdiOk;
    }
    FtdiStatus write(FtdiHandle, const std::uint8_t*, std::uint32_t length,
                     std::uint32_t& written) override {
        bytesWritten += length;
        written = length;
        return kFtdiOk;
    }
    FtdiStatus close(FtdiHandle) override { return kFtdiOk; }
};

// Both link kinds run in one count, so a heap call on either path shows in the total.
TEST(DeviceLinkAllocation, ReadsAndWritesOfEitherKindAllocateNothing) {
    BusySerialPort serial;
    BusyAdapter adapter;
    installSerialPortService(&serial);
    installFtdiService(&adapter);
    // Clears any link state left by other tests before opening.
    deviceLinkState() = DeviceLinkState{};
    const ConnectionEntry rows[2] = {
        makeConnectionEntry(kSerialConnection, 0, "COMM - COM1"),
        makeConnectionEntry(kUsbConnection, 0, "USB - Nicht programmiert")};
    std::uint8_t buffer[kDeviceLinkReadSize];
    // An 11-byte frame: two bytes set, the rest zero.
    const std::uint8_t frame[11] = {0x18, 0x80};

    long allocations = 0;
    std::uint32_t delivered = 0;
    for (const ConnectionEntry& row : rows) {
        openDeviceLink(row, kFastSerialBaudRate);
        // Opening may allocate; only the 100 read-and-write cycles per row are counted.
        const long before = heapAllocations();
        for (int cycle = 0; cycle < 100; ++cycle) {
            delivered += readDeviceLink(buffer);
            writeDeviceLink(frame, sizeof frame);
        }
        allocations += heapAllocations() - before;
    }

    // Link and services are released before the checks, since the fakes live on this function's
    // stack.
    closeDeviceLink();
    installSerialPortService(nullptr);
    installFtdiService(nullptr);
    EXPECT_EQ(allocations, 0);
    // 200 full reads in all, 100 seen by each service, so once the USB row opened no read went to
    // the COM port.
    EXPECT_EQ(delivered, 200u * kDeviceLinkReadSize);
    EXPECT_EQ(serial.bytesRead, 100u * kDeviceLinkReadSize);
    EXPECT_EQ(adapter.bytesRead, 100u * kDeviceLinkReadSize);
    EXPECT_EQ(serial.bytesWritten + adapter.bytesWritten, 200u * sizeof frame);
}

}  // namespace
