// The test window over a fake COM port (and a fake adapter): what opening sends and shows, the
// poll cycle, every command, Clear and the shutdown.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "dialogs/connection_table.h"
#include "dialogs/test_window.h"
#include "protocol/output_frames.h"
#include "protocol/report_state.h"
#include "tests/support/fake_ftdi_service.h"
#include "tests/support/fake_serial_port_service.h"
#include "tests/support/tool_fixture.h"
#include "ui/test_window_ids.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Sets the high bit on a payload: d(0x01) is 0x81 and d(24) is 0x98. The streams below mix plain
// bytes, such as 18 or 112, with d(...) bytes.
constexpr std::uint8_t d(int payload) {
    return static_cast<std::uint8_t>(0x80 | payload);
}

// Frames in their published form.
const Bytes kTrimOffStep1 = {0x78, 0x09, 0x18, 0x00, 0x18, 0x59, 0x00, 0x00, 0x00, 0x00, 0x8E};
const Bytes kGearAllOff = {0x78, 0x09, 0x63, 0x00, 0x2F, 0x20, 0x00, 0x00, 0x00, 0x00, 0xFC};
// kHobbsOff and kHobbsOn differ only in byte 9 (0 or 1) and in the final byte.
const Bytes kHobbsOff = {0x78, 0x09, 0x61, 0x00, 0x37, 0x02, 0x00, 0x00, 0x00, 0x00, 0x2D};
const Bytes kHobbsOn = {0x78, 0x09, 0x61, 0x00, 0x37, 0x02, 0x00, 0x00, 0x00, 0x01, 0x23};

// The fixture registers the window classes and loads every BILDn bitmap through the recording
// screen, so pictures read back by those names. It also makes COM3 a free port and adds it as the
// selected serial row, so open() succeeds unless a test holds the port first.
class TestWindowTest : public ToolTest {
  protected:
    TestWindowTest() {
        registerWindowClasses();
        char name[16];
        for (int n = 1; n <= kBitmapCount; ++n) {
            std::snprintf(name, sizeof name, "BILD%d", n);
            shellState().bitmaps[n - 1] = screen.loadBitmap(name);
        }
        serial.addPort(3);
        appendConnection(kSerialConnection, 2, "COMM - COM3");
        connectionTable().selectedConnection = 0;
    }

    // The guard is back at 0 before the test acts, so a later destroyWindow does not count as part
    // of a switch. The shutdown test expects a quit for exactly that reason.
    void open() {
        shellState().switchingGuard = 1;
        ASSERT_EQ(openTestWindow(), 1);
        shellState().switchingGuard = 0;
        window = shellState().currentWindow;
    }
    // The control id goes in the command's third field. A handled command must return 1, while
    // UnknownCommandIsLeftToTheSystem expects 0 for an id the window ignores.
    void click(int id) {
        EXPECT_EQ(screen.dispatch(window, WindowMessage{MessageKind::Command, 0, id, 0}), 1) << id;
    }
    // The ASSERT fails the test when the timer is not running, so every tick also checks that the
    // timer is still set.
    void tick(int timerId) { ASSERT_TRUE(screen.fireTimer(window, timerId)); }
    // Returns one entry per write to COM3, which is one frame, in the order sent.
    std::vector<Bytes> sent() const { return serial.writes(3); }
    std::string text(int id) const { return textOf(window, id); }
    bool checked(int id) const { return screen.control(window, id).checked; }

    FakeSerialPortService serial;
    FakeFtdiService ftdi;
    WindowHandle window = nullptr;
};

TEST_F(TestWindowTest, OpeningSendsEveryOutputOffAndShowsNothingReported) {
    open();
    EXPECT_EQ(screen.window(window)->title, "ORVAN ZR8 Test Tool - COMM - COM3");
    EXPECT_EQ(sent(), (std::vector<Bytes>{kTrimOffStep1, kGearAllOff, kHobbsOff}));
    // speedChoice is left at its default here, and the port runs at 9600.
    // SpeedChoiceSetsTheSerialSpeed shows that choice 1 gives 38400.
    EXPECT_EQ(serial.baudRate(3), 9600u);

    EXPECT_EQ(text(kStepReadoutId), "1");
    for (int id : {1002, 2201, 2203, 2500, 2501, 2502, 2503, 2504, 2505}) {
        EXPECT_EQ(text(id), "-") << id;
    }
    EXPECT_EQ(pictureOf(window, 2000), "BILD1");
    EXPECT_EQ(pictureOf(window, 2026), "BILD18");
    EXPECT_EQ(pictureOf(window, 2200), "BILD23");
    EXPECT_EQ(pictureOf(window, 2512), "BILD15");
    // Each bar is ranged up to 127 and starts empty.
    for (int bar = 2506; bar <= 2511; ++bar) {
        EXPECT_EQ(screen.control(window, bar).progressHigh, 127) << bar;
        EXPECT_EQ(screen.control(window, bar).progressPosition, 0) << bar;
    }
    for (int id : {2302, 2305, 2308, 2400}) {
        EXPECT_TRUE(checked(id)) << id;
    }
    EXPECT_FALSE(checked(kIndicatorOnBoxId));
    EXPECT_FALSE(checked(kLightsDimmedBoxId));
    const auto& timers = screen.window(window)->timers;
    // The poll timer runs every 5 ms. The Hobbs repeat runs every 5000 ms.
    EXPECT_EQ(timers.at(kPollTimerId), 5u);
    EXPECT_EQ(timers.at(kHobbsTimerId), 5000u);
    EXPECT_TRUE(screen.window(window)->visible);
    EXPECT_EQ(screen.window(window)->x, 15);
}

TEST_F(TestWindowTest, OpeningOrderLinkBeforeWindowFramesBeforeTimers) {
    open();
    std::vector<std::string> order;
    for (const std::string& entry : screen.log()) {
        for (const char* step : {"createDialog(\"SERIALWINZR8\"", "setWindowText",
                                 "setProgressRange", "setTimer", "showWindow"}) {
            // rfind(step, 0) == 0 is a prefix test. A step is pushed only when it differs from the
            // last one pushed, so a run of the same call collapses into one entry. If a step came
            // back after another one, it would appear twice and the comparison would fail.
            if (entry.rfind(step, 0) == 0 && (order.empty() || order.back() != step)) {
                order.push_back(step);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"createDialog(\"SERIALWINZR8\"", "setWindowText",
                                               "setProgressRange", "setTimer", "showWindow"}));
    // Nothing, not even a probe, reaches the port before its open.
    EXPECT_EQ(serial.log().front(), "open(COM3)");
}

TEST_F(TestWindowTest, PollRedrawsWhatTheModulesReport) {
    open();
    // One tick reads every queued record. The picture at 2000 goes from BILD1 to BILD3, and the
    // 112 record with d(3) adds the single row shown as v3.
    serial.queue(3, {18, d(0), d(0x01), 112, d(24), d(3), 115, d(1), 116, d(5)});
    tick(kPollTimerId);
    EXPECT_EQ(pictureOf(window, 2000), "BILD3");
    EXPECT_EQ(pictureOf(window, 2001), "BILD2");
    EXPECT_EQ(screen.control(window, kModuleListId).rows,
              std::vector<std::string>{"v3  -  ORVAN ZR8 Trim Modul"});
    EXPECT_EQ(text(kMainboardReadoutId), "133");

    // With the log cleared, any window call during the second tick would be a redraw of unchanged
    // state.
    screen.clearLog();
    tick(kPollTimerId);
    EXPECT_TRUE(screen.log().empty()) << "a poll with nothing new touches no control";
}

TEST_F(TestWindowTest, ReadOutAndModuleListAreShownInTheOrderTheirRecordsCame) {
    open();
    const Bytes identification = {120, d(1), d(0), d(2), d(3), d(0)};
    const Bytes trimModule = {112, d(24), d(3)};
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> expected;
    };
    auto joined = [](Bytes first, const Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // Both cases run in order on one window. The second case finds the v3 row left by the first,
    // so the new version replaces row 0 by a delete and then an add. The identification, though
    // unchanged, is written again because it came in this poll.
    const Case cases[] = {
        {"mainboard first",
         joined(identification, trimModule),
         {"setItemText(#1, 1002, \"1-3-2\")",
          "listAddString(#1, 1003, \"v3  -  ORVAN ZR8 Trim Modul\")"}},
        {"module first, then a new version and the same identification again",
         joined({112, d(24), d(4)}, identification),
         {"listDeleteString(#1, 1003, 0)",
          "listAddString(#1, 1003, \"v4  -  ORVAN ZR8 Trim Modul\")",
          "setItemText(#1, 1002, \"1-3-2\")"}},
    };
    for (const Case& row : cases) {
        screen.clearLog();
        serial.queue(3, row.stream);
        tick(kPollTimerId);
        std::vector<std::string> shown;
        for (const std::string& entry : screen.log()) {
            // The log names the control as its second argument, so ", 1002," picks out mainboard
            // read-out calls and ", 1003," picks out module list calls.
            if (entry.find(", 1002,") != std::string::npos ||
                entry.find(", 1003,") != std::string::npos) {
                shown.push_back(entry);
            }
        }
        EXPECT_EQ(shown, row.expected) << row.name;
    }
}

TEST_F(TestWindowTest, TrimIndicatorControls) {
    open();
    const std::size_t before = sent().size();
    // The step is held within 1..20. A down click at 1 and the five up clicks past 20 change
    // nothing shown, but each still sends a frame: 1 + 25 = 26 frames.
    click(kStepDownButtonId);
    EXPECT_EQ(text(kStepReadoutId), "1");
    for (int i = 0; i < 25; ++i) {
        click(kStepUpButtonId);
    }
    EXPECT_EQ(text(kStepReadoutId), "20");
    EXPECT_EQ(outputState().trimIndicatorStep, 20);
    EXPECT_EQ(sent().size(), before + 26) << "every click sends, even at the ends";
    EXPECT_EQ(sent().back()[7], 0xFF);

    click(kIndicatorOnBoxId);
    EXPECT_TRUE(checked(kIndicatorOnBoxId));
    EXPECT_EQ(sent().back()[6], 1);
    click(kIndicatorOnBoxId);
    EXPECT_FALSE(checked(kIndicatorOnBoxId));
    EXPECT_EQ(sent().back()[6], 0);
}

TEST_F(TestWindowTest, GearLightRadiosAndDimming) {
    open();
    struct Row {
        int id;
        int byte;  // wire position: nose 6, left 7, right 9
        int code;
    };
    // The ids form three groups of three: 2302..2304 left (byte 7), 2305..2307 nose (byte 6),
    // 2308..2310 right (byte 9). The first button of each group sends 0, the second 3 and the
    // third 2. Opening checks the code-0 buttons.
    const Row rows[] = {{2306, 6, 3}, {2307, 6, 2}, {2305, 6, 0}, {2303, 7, 3},
                        {2304, 7, 2}, {2309, 9, 3}, {2310, 9, 2}, {2308, 9, 0}};
    for (const Row& row : rows) {
        const std::size_t before = sent().size();
        click(row.id);
        ASSERT_EQ(sent().size(), before + 1) << row.id;
        // Byte 5 is 0x20 in every gear frame, as in kGearAllOff.
        EXPECT_EQ(sent().back()[5], 0x20);
        EXPECT_EQ(sent().back()[row.byte], row.code) << row.id;
        EXPECT_TRUE(checked(row.id)) << row.id;
        // This finds the first id of the clicked button's group. For 2307: 2302 + (5 / 3) * 3 =
        // 2305, so the group is 2305..2307, and only the clicked button in it may be checked.
        const int first = 2302 + (row.id - 2302) / 3 * 3;
        for (int other = first; other < first + 3; ++other) {
            EXPECT_EQ(checked(other), other == row.id) << other;
        }
    }
    click(2306);
    click(2306);
    const auto frames = sent();
    EXPECT_EQ(frames[frames.size() - 1], frames[frames.size() - 2]) << "a repeated click resends";

    click(kLightsDimmedBoxId);
    EXPECT_TRUE(checked(kLightsDimmedBoxId));
    EXPECT_EQ(sent().back()[8], 1);
}

TEST_F(TestWindowTest, HobbsMeterRepeatsOnItsTimerWhileOn) {
    open();
    click(kHobbsOnId);
    EXPECT_EQ(sent().back(), kHobbsOn);
    EXPECT_TRUE(checked(kHobbsOnId));
    const std::size_t before = sent().size();
    // Each tick while the meter is on sends the On frame again.
    tick(kHobbsTimerId);
    tick(kHobbsTimerId);
    EXPECT_EQ(sent().size(), before + 2);
    EXPECT_EQ(sent().back(), kHobbsOn);

    click(kHobbsOffId);
    const std::size_t off = sent().size();
    // The tick still finds the timer, so turning the meter off stops the repeat without killing
    // the timer.
    tick(kHobbsTimerId);
    EXPECT_EQ(sent().size(), off);
}

TEST_F(TestWindowTest, ClearResetsDisplayListAndOutputsButKeepsMainboardAndCounter) {
    open();
    // The two 24 records make the trim counter read 2. The 112 and 120 records fill the module
    // list and the mainboard read-out that Clear is then checked against.
    serial.queue(3, {24, d(45), d(0x01), 24, d(45), d(0x01), 112, d(99), d(1), 120, d(1), d(0),
                     d(2), d(3), d(0), 98, d(3), d(0x10), d(0x10)});
    tick(kPollTimerId);
    ASSERT_EQ(text(kTrimCounterReadoutId), "2");
    click(kStepUpButtonId);
    click(kIndicatorOnBoxId);
    click(2307);
    click(kLightsDimmedBoxId);
    click(kHobbsOnId);
    const std::size_t before = sent().size();

    click(kClearButtonId);
    const std::vector<Bytes> frames = sent();
    // Clear sends the same three all-off frames as opening. static_cast<long> is there only to
    // make the offset into a signed iterator step.
    EXPECT_EQ(std::vector<Bytes>(frames.begin() + static_cast<long>(before), frames.end()),
              (std::vector<Bytes>{kTrimOffStep1, kGearAllOff, kHobbsOff}));
    EXPECT_TRUE(screen.control(window, kModuleListId).rows.empty());
    EXPECT_EQ(text(kMainboardReadoutId), "1-3-2");
    EXPECT_EQ(text(kStepReadoutId), "1");
    // The counter's display goes back to "-", but its count is kept: the single 24 record after
    // Clear shows 3.
    EXPECT_EQ(text(kTrimCounterReadoutId), "-");
    EXPECT_EQ(text(2500), "-");
    EXPECT_EQ(screen.control(window, 2506).progressPosition, 0);
    EXPECT_EQ(pictureOf(window, 2202), "BILD36");
    EXPECT_FALSE(checked(kIndicatorOnBoxId));
    EXPECT_FALSE(checked(kLightsDimmedBoxId));
    EXPECT_TRUE(checked(2305));
    EXPECT_TRUE(checked(kHobbsOffId));

    serial.queue(3, {24, d(45), d(0x01), 112, d(99), d(1)});
    tick(kPollTimerId);
    EXPECT_EQ(text(kTrimCounterReadoutId), "3") << "the counter continues from before Clear";
    // The list was emptied by Clear, so this record adds a fresh single row rather than replacing
    // one.
    EXPECT_EQ(screen.control(window, kModuleListId).rows,
              std::vector<std::string>{"v1  -  ORVAN ZR8 LDG Gear Modul"});
}

TEST_F(TestWindowTest, PaintRedrawsEverything) {
    open();
    screen.clearLog();
    screen.dispatch(window, WindowMessage{MessageKind::Paint, 0, 0, 0});
    // A Paint sets the pictures again whether or not they changed: 41 setItemImage calls.
    EXPECT_EQ(screen.logOf("setItemImage").size(), 41u);
}

TEST_F(TestWindowTest, UnknownCommandIsLeftToTheSystem) {
    open();
    EXPECT_EQ(screen.dispatch(window, WindowMessage{MessageKind::Command, 0, 2000, 0}), 0);
    // The three frames are the ones sent on opening, so the ignored command sent nothing.
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(TestWindowTest, ShutdownSendsAllOffClosesTheLinkAndStopsTheTimers) {
    open();
    click(2306);
    click(kHobbsOnId);
    // The serial log is cleared after the clicks, so it holds only what shutdown does: three
    // writes, then the close.
    serial.clearLog();
    screen.destroyWindow(window);
    const auto frames = sent();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(std::vector<Bytes>(frames.end() - 3, frames.end()),
              (std::vector<Bytes>{kTrimOffStep1, kGearAllOff, kHobbsOff}));
    EXPECT_EQ(serial.log(), (std::vector<std::string>{"write(COM3, 11)", "write(COM3, 11)",
                                                      "write(COM3, 11)", "close(COM3)"}));
    EXPECT_EQ(screen.logOf("killTimer"),
              (std::vector<std::string>{"killTimer(#1, 1)", "killTimer(#1, 2)"}));
    // The guard is 0, so destroying the window ends the program instead of switching.
    EXPECT_TRUE(screen.quitPosted()) << "destroyed other than by a switch: the program ends";
    EXPECT_EQ(outputState().hobbsOn, 0);
    EXPECT_EQ(outputState().noseGearLight, 0);
}

TEST_F(TestWindowTest, WindowWorksWhenThePortCannotBeOpened) {
    // A held port does not open. No frame is written, and the queued bytes are never read.
    serial.holdPort(3);
    open();
    EXPECT_TRUE(sent().empty());
    serial.queue(3, {18, d(0), d(0x7F)});
    tick(kPollTimerId);
    EXPECT_EQ(pictureOf(window, 2000), "BILD1") << "nothing is read";
    click(kStepUpButtonId);
    EXPECT_EQ(text(kStepReadoutId), "2") << "controls still respond";
    EXPECT_TRUE(sent().empty());
}

TEST_F(TestWindowTest, UsbRowOpensTheAdapterAndSendsThere) {
    ftdi.addDevice("XYZ");
    appendConnection(kUsbConnection, 0, "USB - XYZ");
    // The USB row is the second row appended, so it is index 1. Its frames go to adapter device 0,
    // and COM3 gets nothing.
    connectionTable().selectedConnection = 1;
    connectionTable().speedChoice = 0;
    open();
    EXPECT_EQ(screen.window(window)->title, "ORVAN ZR8 Test Tool - USB - XYZ");
    EXPECT_EQ(ftdi.writes(0), (std::vector<Bytes>{kTrimOffStep1, kGearAllOff, kHobbsOff}));
    EXPECT_TRUE(sent().empty());
    ftdi.queue(0, {18, d(0), d(0x01)});
    tick(kPollTimerId);
    EXPECT_EQ(pictureOf(window, 2000), "BILD3");
}

TEST_F(TestWindowTest, SpeedChoiceSetsTheSerialSpeed) {
    connectionTable().speedChoice = 1;
    open();
    EXPECT_EQ(serial.baudRate(3), 38400u);
}

}  // namespace
