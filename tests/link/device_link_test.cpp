// The device link over fake ports and adapters: how each kind is opened and configured, what
// happens when opening fails, how reads and writes pick their handle from the row that was
// opened (never from the connection window's selection), and that reads never hand the caller
// more than its 100-byte buffer holds.
#include "link/device_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/connection_scan.h"
#include "tests/support/fake_ftdi_service.h"
#include "tests/support/fake_serial_port_service.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

// count bytes that differ from their neighbours, so a lost or repeated stretch shows.
Bytes byteRun(std::size_t count, std::uint8_t first = 0) {
    // Example: byteRun(3) is 0, 7, 14; with a step of 7 the values repeat only every 256 bytes.
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i * 7);
    }
    return bytes;
}

// An 11-byte frame that writes must hand over unchanged.
const Bytes kFrame = {0x18, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a};

class DeviceLinkTest : public ::testing::Test {
  protected:
    // Each test starts from a default-constructed link state.
    void SetUp() override { deviceLinkState() = DeviceLinkState{}; }
    // The fakes' handles mean nothing once the fakes are gone.
    void TearDown() override { deviceLinkState() = DeviceLinkState{}; }

    static void open(std::int16_t kind, std::int16_t index,
                     std::uint32_t serialBaudRate = kSlowSerialBaudRate) {
        // Opens through a row made from kind and index alone.
        openDeviceLink(makeConnectionEntry(kind, index, "row"), serialBaudRate);
    }

    // One read through the link, as the bytes it delivered.
    Bytes readOnce() {
        // A count above kDeviceLinkReadSize fails the check but is still cut to the buffer, so a
        // wrong count cannot make the copy read past it.
        const std::uint32_t count = readDeviceLink(buffer);
        EXPECT_LE(count, kDeviceLinkReadSize);
        return Bytes(buffer, buffer + std::min(count, kDeviceLinkReadSize));
    }

    FakeSerialPortService serial;
    FakeFtdiService ftdi;
    std::uint8_t buffer[kDeviceLinkReadSize] = {};
};

// --- Opening a COM port -------------------------------------------------------------------------

struct SerialOpenCase {
    // index is the row's index, portNumber the COM number expected for it, and baudRate the speed
    // expected at configure and in the link state.
    const char* name;
    std::int16_t index;
    std::uint32_t serialBaudRate;
    int portNumber;
    std::uint32_t baudRate;
};

// Makes gtest print only the case name when it reports a failing parameter.
void PrintTo(const SerialOpenCase& tested, std::ostream* out) {
    *out << tested.name;
}

class SerialOpenTest : public DeviceLinkTest,
                       public ::testing::WithParamInterface<SerialOpenCase> {};

TEST_P(SerialOpenTest, OpensThePortOfTheRowAtTheChosenSpeedThenMakesReadsNonBlockingThenPurges) {
    const SerialOpenCase& c = GetParam();
    serial.addPort(c.portNumber);

    // The fake holds one port, COMn; the link must open it, configure it, switch its reads to
    // non-blocking and purge it, in that order, and touch no adapter.
    open(kSerialConnection, c.index, c.serialBaudRate);

    const std::string com = "COM" + std::to_string(c.portNumber);
    EXPECT_EQ(serial.log(), (Log{"open(" + com + ")",
                                 "configure(" + com + ", " + std::to_string(c.baudRate) + ")",
                                 "nonBlockingReads(" + com + ")", "purge(" + com + ")"}));
    EXPECT_NE(deviceLinkState().serialHandle, nullptr);
    EXPECT_TRUE(serial.isOpen(c.portNumber));
    EXPECT_EQ(deviceLinkState().usbHandle, nullptr);
    EXPECT_TRUE(ftdi.log().empty());
    EXPECT_EQ(deviceLinkState().row.index, c.index);
    EXPECT_EQ(deviceLinkState().baudRate, c.baudRate) << "the link keeps the speed it runs at";
}

// A row's index plus one is its COM number: index 7 opens COM8 and index 0 opens COM1, and the
// speed passed in is used unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, SerialOpenTest,
    ::testing::Values(SerialOpenCase{"Index7At9600IsCom8At9600", 7, 9600, 8, 9600},
                      SerialOpenCase{"Index7At38400IsCom8At38400", 7, 38400, 8, 38400},
                      SerialOpenCase{"Index0IsCom1", 0, 9600, 1, 9600},
                      SerialOpenCase{"Index2IsCom3", 2, 38400, 3, 38400}),
    [](const ::testing::TestParamInfo<SerialOpenCase>& tested) { return tested.param.name; });

struct SerialOpenFailureCase {
    const char* name;
    // arrange sets the fake up for the failure; expectedLog is every call the open may make.
    void (*arrange)(FakeSerialPortService&);
    Log expectedLog;
};

void PrintTo(const SerialOpenFailureCase& tested, std::ostream* out) {
    *out << tested.name;
}

class SerialOpenFailureTest : public DeviceLinkTest,
                              public ::testing::WithParamInterface<SerialOpenFailureCase> {};

TEST_P(SerialOpenFailureTest, LeavesNoPortOpenAndTheLinkSilent) {
    GetParam().arrange(serial);

    // Row index 2 is COM3 in every case.
    open(kSerialConnection, 2);

    EXPECT_EQ(serial.log(), GetParam().expectedLog);
    EXPECT_EQ(deviceLinkState().serialHandle, nullptr);
    EXPECT_EQ(serial.openPortCount(), 0);

    // Bytes waiting on COM3 and a cleared log show that the read and write that follow reach no
    // port at all.
    serial.queue(3, {1, 2, 3});
    serial.clearLog();
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 0);
    EXPECT_TRUE(serial.log().empty()) << "no call may reach the port once opening failed";
    EXPECT_TRUE(serial.writes(3).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SerialOpenFailureTest,
    ::testing::Values(
        SerialOpenFailureCase{"Missing", [](FakeSerialPortService&) {}, {"open(COM3)"}},
        SerialOpenFailureCase{"HeldByAnotherProgram",
                              [](FakeSerialPortService& s) { s.holdPort(3); },
                              {"open(COM3)"}},
        SerialOpenFailureCase{"ConfigurationFails",
                              [](FakeSerialPortService& s) {
                                  // The port opens but configuring it fails, so it is closed again
                                  // and neither non-blocking reads nor the purge is tried.
                                  s.addPort(3);
                                  s.failConfiguration(3);
                              },
                              {"open(COM3)", "configure(COM3, 9600)", "close(COM3)"}}),
    [](const ::testing::TestParamInfo<SerialOpenFailureCase>& tested) {
        return tested.param.name;
    });

TEST_F(DeviceLinkTest, ARowOfAnUnknownKindOpensNothingAndLeavesTheOpenPortAlone) {
    serial.addPort(1);
    ftdi.addDevice("XYZ");
    open(kSerialConnection, 0);
    const SerialPort port = deviceLinkState().serialHandle;
    ASSERT_NE(port, nullptr);
    serial.clearLog();

    // Kind 2 is neither of the two known kinds, so the earlier COM handle stays and no USB handle
    // appears.
    open(2, 0);

    EXPECT_TRUE(serial.log().empty());
    EXPECT_TRUE(ftdi.log().empty());
    EXPECT_EQ(deviceLinkState().serialHandle, port);
    EXPECT_EQ(deviceLinkState().usbHandle, nullptr);
}

// --- Opening a USB adapter ----------------------------------------------------------------------

TEST_F(DeviceLinkTest, OpensTheAdapterOfTheRowAt38400EightNOneWithoutFlowControlAndPurgesBoth) {
    ftdi.addDevice("first");
    ftdi.addDevice("second");

    // The serial speed, 0 included, does not change the adapter's settings: each round sets 38400
    // and the link records 38400.
    for (const std::uint32_t serialBaudRate : {9600u, 38400u, 0u}) {
        SCOPED_TRACE("serial speed " + std::to_string(serialBaudRate));
        ftdi.clearLog();

        // Row index 1 opens the second adapter and leaves the first closed.
        open(kUsbConnection, 1, serialBaudRate);

        EXPECT_EQ(
            ftdi.log(),
            (Log{"open(1)", "setBaudRate(USB1, 38400)", "setDataCharacteristics(USB1, 8, 0, 0)",
                 "setFlowControl(USB1, 0, 0, 0)", "setLatencyTimer(USB1, 1)", "purge(USB1, 3)"}));
        EXPECT_NE(deviceLinkState().usbHandle, nullptr);
        EXPECT_TRUE(ftdi.isOpen(1));
        EXPECT_FALSE(ftdi.isOpen(0));
        EXPECT_EQ(deviceLinkState().baudRate, 38400u) << "the speed the adapter runs at";
        // Closed in each round so the next open starts with nothing held.
        closeDeviceLink();
    }
    EXPECT_TRUE(serial.log().empty());
}

TEST_F(DeviceLinkTest, AnAdapterThatRefusesItsSettingsStaysOpenAndServesReads) {
    ftdi.addDevice("stubborn");
    // Every setting call on this adapter fails.
    ftdi.failConfiguration(0);

    open(kUsbConnection, 0);

    // The open plus five setting calls: a failed setting does not end the open, and the handle is
    // kept.
    EXPECT_EQ(ftdi.log().size(), 6u) << "every setting is still tried";
    ASSERT_NE(deviceLinkState().usbHandle, nullptr);
    EXPECT_TRUE(ftdi.isOpen(0));
    ftdi.queue(0, {0x70, 0x81});
    EXPECT_EQ(readOnce(), (Bytes{0x70, 0x81}));
}

struct UsbOpenFailureCase {
    const char* name;
    std::int16_t index;
    Log expectedLog;
};

void PrintTo(const UsbOpenFailureCase& tested, std::ostream* out) {
    *out << tested.name;
}

class UsbOpenFailureTest : public DeviceLinkTest,
                           public ::testing::WithParamInterface<UsbOpenFailureCase> {};

// A handle from an earlier open must never survive a failed one.
TEST_P(UsbOpenFailureTest, LeavesUsbHandleNullEvenWhenItHeldAnAdapter) {
    // Adapter 0 opens; adapter 1 is present but fails to open.
    ftdi.addDevice("good");
    ftdi.addDeviceFailingOpen();
    open(kUsbConnection, 0);
    ASSERT_NE(deviceLinkState().usbHandle, nullptr);

    ftdi.clearLog();
    // Index 1 fails to open and index 5 has no adapter; either way the log holds only the open
    // attempt, and the handle from adapter 0 is cleared.
    open(kUsbConnection, GetParam().index);

    EXPECT_EQ(ftdi.log(), GetParam().expectedLog);
    EXPECT_EQ(deviceLinkState().usbHandle, nullptr);
    EXPECT_FALSE(ftdi.isOpen(1));
    ftdi.clearLog();
    // With the handle cleared, reads and writes return 0 without calling the adapter service.
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 0);
    EXPECT_TRUE(ftdi.log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UsbOpenFailureTest,
    ::testing::Values(UsbOpenFailureCase{"AdapterFailsToOpen", 1, {"open(1)"}},
                      UsbOpenFailureCase{"NoAdapterAtThatIndex", 5, {"open(5)"}}),
    [](const ::testing::TestParamInfo<UsbOpenFailureCase>& tested) { return tested.param.name; });

// --- Reading and writing an open link, either kind ---------------------------------------------

class OpenLinkTest : public DeviceLinkTest, public ::testing::WithParamInterface<std::int16_t> {
  protected:
    // The parameter picks the kind: USB tests use adapter 0 and COM tests use COM1.
    bool usb() const { return GetParam() == kUsbConnection; }

    void SetUp() override {
        DeviceLinkTest::SetUp();
        if (usb()) {
            ftdi.addDevice("XYZ");
            open(kUsbConnection, 0);
            ASSERT_NE(deviceLinkState().usbHandle, nullptr);
        } else {
            serial.addPort(1);
            open(kSerialConnection, 0);
            ASSERT_NE(deviceLinkState().serialHandle, nullptr);
        }
        // The logs are cleared after opening, so the tests see only the calls made by reads,
        // writes and closes.
        serial.clearLog();
        ftdi.clearLog();
    }

    // Each helper goes to the fake of the kind that was opened.
    void arrive(const Bytes& bytes) { usb() ? ftdi.queue(0, bytes) : serial.queue(1, bytes); }
    void failReads() { usb() ? ftdi.failReads(0) : serial.failReads(1); }
    void overstateReads(std::uint32_t extra) {
        usb() ? ftdi.overstateReads(0, extra) : serial.overstateReads(1, extra);
    }
    std::vector<Bytes> written() const { return usb() ? ftdi.writes(0) : serial.writes(1); }
    const Log& linkLog() const { return usb() ? ftdi.log() : serial.log(); }
    // The log of the fake whose kind is not open, which must stay empty.
    const Log& otherLog() const { return usb() ? serial.log() : ftdi.log(); }
};

TEST_P(OpenLinkTest, ReadsHandOverWhatArrivedInOrderAtMost100AtATime) {
    const Bytes sent = byteRun(250);
    arrive(sent);

    Bytes received;
    std::vector<std::size_t> sizes;
    // 250 bytes come out as 100, 100, 50 and then 0, whole and in order; on USB no read asked for
    // more than was waiting, and the other kind's fake is untouched.
    for (int call = 0; call < 4; ++call) {
        const Bytes chunk = readOnce();
        sizes.push_back(chunk.size());
        received.insert(received.end(), chunk.begin(), chunk.end());
    }

    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50, 0}));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(ftdi.readsThatWouldWait(), 0);
    EXPECT_TRUE(otherLog().empty());
}

TEST_P(OpenLinkTest, AReadWithNothingArrivedReturnsZero) {
    // With nothing waiting the read gives 0, and on USB no read is issued that would wait.
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_EQ(ftdi.readsThatWouldWait(), 0);
}

TEST_P(OpenLinkTest, AFailedReadReturnsZero) {
    arrive(byteRun(10));
    // Bytes are waiting but the read fails, and the failure shows as 0 delivered.
    failReads();
    EXPECT_EQ(readDeviceLink(buffer), 0u);
}

// A service that claims more bytes than it was asked for must not lead the caller beyond its
// 100-byte buffer.
TEST_P(OpenLinkTest, AnOverstatedCountNeverExceedsTheBuffer) {
    const Bytes sent = byteRun(150);
    arrive(sent);
    // The fake claims 1000 more bytes than it hands over; the link caps the count, so readOnce's
    // check passes and it gets exactly the first 100 of the 150 sent.
    overstateReads(1000);

    EXPECT_EQ(readOnce(), Bytes(sent.begin(), sent.begin() + 100));
}

TEST_P(OpenLinkTest, AWriteHandsTheBytesOverAndReturns1) {
    // One write call carries the 11 bytes unchanged, and the link answers 1.
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 1);
    EXPECT_EQ(written(), (std::vector<Bytes>{kFrame}));
    EXPECT_TRUE(otherLog().empty());
}

TEST_P(OpenLinkTest, ClosingClosesOnceAndSilencesTheLink) {
    // One close for the open kind, both handles cleared and nothing left open.
    closeDeviceLink();

    EXPECT_EQ(linkLog(), (Log{usb() ? "close(USB0)" : "close(COM1)"}));
    EXPECT_EQ(deviceLinkState().usbHandle, nullptr);
    EXPECT_EQ(deviceLinkState().serialHandle, nullptr);
    EXPECT_EQ(ftdi.openDeviceCount() + serial.openPortCount(), 0);

    // After the close, waiting bytes are not read, writes return 0 and a second close makes no
    // call.
    arrive(byteRun(5));
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 0);
    closeDeviceLink();
    EXPECT_EQ(linkLog().size(), 1u) << "nothing after the close may reach the service";
    EXPECT_EQ(ftdi.badHandleCalls() + serial.badHandleCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenLinkTest, ::testing::Values(kSerialConnection, kUsbConnection),
                         [](const ::testing::TestParamInfo<std::int16_t>& tested) {
                             return tested.param == kUsbConnection ? "Usb" : "Serial";
                         });

// --- USB only
// -------------------------------------------------------------------------------------

class OpenUsbTest : public DeviceLinkTest {
  protected:
    void SetUp() override {
        DeviceLinkTest::SetUp();
        ftdi.addDevice("XYZ");
        open(kUsbConnection, 0);
        ASSERT_NE(deviceLinkState().usbHandle, nullptr);
        ftdi.clearLog();
    }
};

// The adapter's read waits until it has all it was asked for, so the link asks for no more
// than is waiting, and asks nothing when nothing is.
TEST_F(OpenUsbTest, ReadsAskForNoMoreThanIsWaiting) {
    ftdi.queue(0, byteRun(250));
    for (int call = 0; call < 4; ++call) {
        readDeviceLink(buffer);
    }
    // 250 bytes are waiting, and each read first asks the queue status and then reads at most 100
    // of what waits: 100, 100, 50. The fourth status shows 0, so no read follows it.
    EXPECT_EQ(ftdi.logOf("read"), (Log{"read(USB0, 100)", "read(USB0, 100)", "read(USB0, 50)"}));
    EXPECT_EQ(ftdi.logOf("queueStatus").size(), 4u);
    EXPECT_EQ(ftdi.readsThatWouldWait(), 0);
}

TEST_F(OpenUsbTest, AnOverstatedCountIsCutToWhatWasAskedFor) {
    ftdi.queue(0, {1, 2, 3});
    // Three bytes are waiting, so three are asked for; the fake then claims 50 more, and the link
    // keeps to the 3.
    ftdi.overstateReads(0, 50);
    EXPECT_EQ(readOnce(), (Bytes{1, 2, 3}));
}

TEST_F(OpenUsbTest, AFailedQueueStatusReadsNothing) {
    ftdi.queue(0, byteRun(20));
    // With the status call failing the link reads nothing, and all 20 bytes stay waiting.
    ftdi.failQueueStatus(0);
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_TRUE(ftdi.logOf("read").empty());
    EXPECT_EQ(ftdi.waiting(0), 20u);
}

TEST_F(OpenUsbTest, AFailedWriteStillReturns1) {
    ftdi.failWrites(0);
    // The adapter's write fails, yet the link reports 1 as for a success, and the single write
    // call shows it does not try again.
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 1);
    EXPECT_EQ(ftdi.log(), (Log{"write(USB0, 11)"}));
}

// --- Which handle, and nothing open ---------------------------------------------------------

// Both kinds open at once (a COM port opened, then an adapter): the kind of the row opened last
// decides.
TEST_F(DeviceLinkTest, ReadsAndWritesUseTheHandleOfTheKindOpenedLast) {
    serial.addPort(1);
    ftdi.addDevice("XYZ");

    // COM1 opens first, then adapter 0; the USB row, opened last, decides which handle serves
    // reads and writes.
    open(kSerialConnection, 0);
    open(kUsbConnection, 0);
    ASSERT_NE(deviceLinkState().serialHandle, nullptr);
    ASSERT_NE(deviceLinkState().usbHandle, nullptr);
    // A byte waits on COM1 too, but only the adapter's bytes come back.
    serial.queue(1, {0x31});
    serial.clearLog();

    ftdi.queue(0, {0x21, 0x22});
    EXPECT_EQ(readOnce(), (Bytes{0x21, 0x22}));
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 1);
    EXPECT_EQ(ftdi.writes(0), (std::vector<Bytes>{kFrame}));
    EXPECT_TRUE(serial.log().empty()) << "the COM port opened first is not used";

    closeDeviceLink();
    // close releases both handles, though only the USB one was in use.
    EXPECT_EQ(ftdi.openDeviceCount() + serial.openPortCount(), 0) << "closing closes both";
    open(kSerialConnection, 0);
    // The 0x31 queued before the close does not come back after COM1 reopens; only the bytes
    // queued after the reopen do.
    serial.queue(1, {0x11, 0x12, 0x13});
    EXPECT_EQ(readOnce(), (Bytes{0x11, 0x12, 0x13}));
}

// Before anything was opened, and after a row that failed to open, the link does nothing.
TEST_F(DeviceLinkTest, WithNothingOpenReadsAndWritesReturn0AndCloseMakesNoCall) {
    // Nothing can open: COM1 is held elsewhere and adapter 0 fails to open, while bytes wait on
    // both.
    serial.holdPort(1);
    ftdi.addDeviceFailingOpen();
    serial.queue(1, {1, 2});
    ftdi.queue(0, {3, 4});
    EXPECT_EQ(readDeviceLink(buffer), 0u);
    EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 0);
    // A close with nothing ever opened makes no call.
    closeDeviceLink();

    for (const std::int16_t kind : {kSerialConnection, kUsbConnection}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // open(kind, 0) fails for either kind and leaves the link as silent as before.
        open(kind, 0);  // neither COM1 nor adapter 0 opens
        serial.clearLog();
        ftdi.clearLog();
        EXPECT_EQ(readDeviceLink(buffer), 0u);
        EXPECT_EQ(writeDeviceLink(kFrame.data(), 11), 0);
        closeDeviceLink();
        EXPECT_TRUE(serial.log().empty());
        EXPECT_TRUE(ftdi.log().empty());
    }
}

}  // namespace
