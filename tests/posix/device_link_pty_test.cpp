// The device link over the termios service: a connection-table row for COM5, mapped by ZR8_COM5
// to a pty, opens at the chosen speed, carries the panel's bytes in and the frames out, and
// closes so that the port is free again; a busy port leaves the link closed.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <ostream>

#include "link/connection_scan.h"
#include "link/device_link.h"
#include "link/posix/serial_port_posix.h"
#include "tests/posix/posix_test_support.h"

namespace {

using posix_test::byteRun;
using posix_test::Bytes;

// Each test gets a fresh pty with ZR8_COM5 pointed at its path, other port variables cleared, the
// POSIX service installed and the link state reset. TearDown closes the link and uninstalls the
// service, so no test leaves the port open.
class PtyDeviceLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        environment.clearPortVariables();
        environment.set("ZR8_COM5", pty.path());
        installSerialPortService(&service);
        deviceLinkState() = DeviceLinkState{};
    }
    void TearDown() override {
        closeDeviceLink();
        installSerialPortService(nullptr);
    }

    static void openCom5(std::uint32_t baudRate = kSlowSerialBaudRate) {
        // The connection-table row with index 4 and label "COMM - COM5" is the one the link
        // resolves through ZR8_COM5.
        openDeviceLink(makeConnectionEntry(kSerialConnection, 4, "COMM - COM5"), baudRate);
    }

    Bytes readLink() {
        const std::uint32_t count = readDeviceLink(buffer);
        EXPECT_LE(count, kDeviceLinkReadSize);
        // The count is clamped to the buffer size, so a count too large still fails the EXPECT_LE
        // above without reading past the buffer.
        return Bytes(buffer, buffer + std::min(count, kDeviceLinkReadSize));
    }

    posix_test::Environment environment;
    posix_test::Pty pty;
    PosixSerialPortService service;
    std::uint8_t buffer[kDeviceLinkReadSize] = {};
};

struct SpeedCase {
    std::uint32_t baudRate;
    speed_t speed;
};

void PrintTo(const SpeedCase& tested, std::ostream* out) {
    *out << tested.baudRate << " baud";
}

class PtyDeviceLinkSpeedTest : public PtyDeviceLinkTest,
                               public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PtyDeviceLinkSpeedTest, OpensTheMappedPtyMovesBytesBothWaysAndClosesItFree) {
    // Sent before the link opened: the purge of the opening drops it.
    ASSERT_TRUE(pty.send({0x70, 0x81, 0x82}));
    // Waits until the three bytes reach the link's side, so the purge at opening has something to
    // drop.
    ASSERT_TRUE(pty.waitForSlaveInput(3));

    openCom5(GetParam().baudRate);
    ASSERT_NE(deviceLinkState().serialHandle, nullptr);
    termios line{};
    ASSERT_EQ(::tcgetattr(pty.peer(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), GetParam().speed);
    // 8 data bits, no parity and one stop bit are required.
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(readLink().empty()) << "bytes from before the opening were not purged";

    // In: 250 bytes come as 100, 100 and 50.
    const Bytes sent = byteRun(250);
    ASSERT_TRUE(pty.send(sent));
    ASSERT_TRUE(pty.waitForSlaveInput(250));
    Bytes received;
    // Each read returns at most 100 bytes, and a fourth read with nothing waiting returns 0.
    for (const std::size_t expected : {100u, 100u, 50u, 0u}) {
        const Bytes chunk = readLink();
        EXPECT_EQ(chunk.size(), expected);
        received.insert(received.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(received, sent);

    // Out: an output frame.
    const Bytes frame = {0x63, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x9C, 0xC3};
    // writeDeviceLink returns 1 when the frame is written and 0 when the link is closed.
    EXPECT_EQ(writeDeviceLink(frame.data(), static_cast<std::uint32_t>(frame.size())), 1);
    EXPECT_EQ(pty.receive(frame.size()), frame);

    closeDeviceLink();
    EXPECT_EQ(deviceLinkState().serialHandle, nullptr);
    // probePort(5) succeeds only once closing has released the port.
    EXPECT_TRUE(service.probePort(5)) << "closing the link must free the port";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PtyDeviceLinkSpeedTest,
                         ::testing::Values(SpeedCase{9600, B9600}, SpeedCase{38400, B38400}));

TEST_F(PtyDeviceLinkTest, APortHeldByAnotherCopyLeavesTheLinkClosedAndSilent) {
    const int holder = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // An exclusive flock on another descriptor makes the port busy. The link then stays closed:
    // reads return nothing, writes return 0, and nothing reaches the peer within 50 ms.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(pty.send({0x70, 0x81}));

    openCom5();
    EXPECT_EQ(deviceLinkState().serialHandle, nullptr);
    EXPECT_TRUE(readLink().empty());
    const Bytes frame = byteRun(11);
    EXPECT_EQ(writeDeviceLink(frame.data(), static_cast<std::uint32_t>(frame.size())), 0);
    EXPECT_TRUE(pty.receive(1, std::chrono::milliseconds(50)).empty());
    ::close(holder);
}

TEST_F(PtyDeviceLinkTest, ThePanelGoingAwayLeavesReadsAtZeroWritesReturningAndTheLinkGone) {
    openCom5();
    ASSERT_NE(deviceLinkState().serialHandle, nullptr);
    EXPECT_TRUE(readLink().empty());
    EXPECT_FALSE(deviceLinkGone()) << "nothing arrived is not gone";
    // Closing the master is the panel going away.
    pty.closeMaster();

    const Bytes frame = byteRun(11);
    // For 20 polls, reads stay empty while writes still return 1. After that deviceLinkGone
    // reports the loss, and closing the link clears it.
    for (int poll = 0; poll < 20; ++poll) {
        EXPECT_TRUE(readLink().empty());
        EXPECT_EQ(writeDeviceLink(frame.data(), static_cast<std::uint32_t>(frame.size())), 1);
    }
    EXPECT_TRUE(deviceLinkGone());
    closeDeviceLink();
    EXPECT_EQ(deviceLinkState().serialHandle, nullptr);
    EXPECT_FALSE(deviceLinkGone());
}

}  // namespace
