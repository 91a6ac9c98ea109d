// The whole run through runTool: the single-instance rule, start-up, switching windows, the
// message loop and the failure box, with a scripted user.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "link/connection_scan.h"
#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "tests/support/fake_ftdi_service.h"
#include "tests/support/fake_serial_port_service.h"
#include "tests/support/tool_fixture.h"
#include "ui/connection_window_ids.h"
#include "ui/indicator_display.h"
#include "ui/test_window_ids.h"

namespace {

// Adds to the tool fixture a fake serial-port service and a fake adapter service. It also adds two
// helpers that put scripted user actions in the screen's idle queue, so that they run inside
// runTool's message loop and not before it.
class ShellTest : public ToolTest {
  protected:
    // The user clicks a control of whichever of our windows is open.
    void thenClick(const char* className, int id, int notification = 0) {
        // The lambda runs later, inside runTool, so the arguments are copied into it; className
        // must point at storage that outlives the run, as the string literals passed here do.
        screen.whenIdle([this, className, id, notification] {
            // The window is looked up when the action runs, not when it is queued, because the
            // target may open only after an earlier action, as the test window does after OK.
            const WindowHandle window = screen.findWindow(className);
            ASSERT_NE(window, nullptr) << className << " is not open";
            screen.dispatch(window, WindowMessage{MessageKind::Command, 0, id, notification});
        });
    }
    void thenSelectRow(int row) {
        screen.whenIdle([this, row] {
            const WindowHandle window = screen.findWindow("CONNECTIONWINZR8");
            ASSERT_NE(window, nullptr);
            // The row is marked first and the selection-changed command follows, so when the
            // window handles the command the row is already selected.
            screen.selectListRow(window, kConnectionListId, row);
            screen.dispatch(window, WindowMessage{MessageKind::Command, 0, kConnectionListId,
                                                  kListSelectionChanged});
        });
    }

    // The services that runTool's port scan and device link reach here; serial.log() staying empty
    // is how the tests tell that no scan ran.
    FakeSerialPortService serial;
    FakeFtdiService ftdi;
};

// A window procedure for the next test: while handling Create it writes a read-out, ticks a box
// and moves the window, and it answers 1 to every message.
int writeControlsInCreate(WindowHandle window, const WindowMessage& message) {
    if (message.kind == MessageKind::Create) {
        windowServices().setItemText(window, kStepReadoutId, "9");
        windowServices().checkButton(window, kIndicatorOnBoxId, true);
        windowServices().setWindowPosition(window, 15, 15);
    }
    return 1;
}

TEST_F(ShellTest, CreateComesBeforeTheDialogsControlsExistAsUnderWindows) {
    screen.registerWindowClass("SERIALWINZR8", writeControlsInCreate);
    // createDialog sends Create before the template's controls exist, so the control writes land
    // nowhere while the move sticks.
    const WindowHandle window = screen.createDialog("SERIALWINZR8", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window, kStepReadoutId), "1") << "the template's text: no read-out yet";
    EXPECT_FALSE(screen.control(window, kIndicatorOnBoxId).checked);
    EXPECT_EQ(screen.window(window)->x, 15) << "the window itself exists";
    screen.setItemText(window, 9999, "x");
    EXPECT_EQ(textOf(window, 9999), "") << "a window has the controls of its template only";
}

TEST_F(ShellTest, StartUpPutsEverythingInItsStartStateBeforeTheFirstWindow) {
    // Non-start values go in first, so the idle check can pass only if start-up resets each of
    // them.
    reportState().receivedSlots[3] = 1;
    indicatorDisplay().shownSlots[3] = 1;
    moduleRegistry().entries[24].present = 1;
    moduleRegistry().currentModuleType = 24;
    bool checked = false;
    // Runs at the loop's first idle moment, after the connection window exists; the flag shows the
    // check ran at all.
    screen.whenIdle([&] {
        checked = true;
        // Picture n is loaded under the name BILD followed by n+1, so bitmaps[0] holds BILD1.
        for (int n = 0; n < kBitmapCount; ++n) {
            EXPECT_EQ(screen.bitmapName(shellState().bitmaps[n]), "BILD" + std::to_string(n + 1));
        }
        EXPECT_EQ(reportState().receivedSlots[3], -1);
        EXPECT_EQ(indicatorDisplay().shownSlots[3], -1);
        EXPECT_EQ(moduleRegistry().entries[24].present, 0);
        EXPECT_EQ(moduleRegistry().currentModuleType, -1);
    });
    thenClick("CONNECTIONWINZR8", kConnectionQuitId);
    EXPECT_EQ(runTool(), 0);
    EXPECT_TRUE(checked);
    // Both classes are registered, the connection window's first, and each only once.
    EXPECT_EQ(screen.logOf("registerWindowClass"),
              (std::vector<std::string>{"registerWindowClass(\"CONNECTIONWINZR8\")",
                                        "registerWindowClass(\"SERIALWINZR8\")"}));
}

TEST_F(ShellTest, MissingPictureLeavesItsEntryEmptyAndStartUpGoesOn) {
    screen.failBitmap("BILD7");
    thenClick("CONNECTIONWINZR8", kConnectionQuitId);
    EXPECT_EQ(runTool(), 0);
    // Under that n+1 naming, index 6 is BILD7, so only that entry stays null while bitmaps[7],
    // BILD8, still loads.
    EXPECT_EQ(shellState().bitmaps[6], nullptr);
    EXPECT_NE(shellState().bitmaps[7], nullptr);
    EXPECT_TRUE(screen.messageBoxes().empty());
}

TEST_F(ShellTest, QuitInTheConnectionWindowDestroysItAfterTheLoop) {
    thenClick("CONNECTIONWINZR8", kConnectionQuitId);
    EXPECT_EQ(runTool(), 0);
    // Only the last three calls are compared: the Quit click posts quit first, and the connection
    // window is destroyed after that, once the loop has ended.
    const std::vector<std::string> tail(screen.log().end() - 3, screen.log().end());
    // The late destroy asks to quit once more, which changes nothing.
    EXPECT_EQ(tail, (std::vector<std::string>{"postQuit(0)", "destroyWindow(#1)", "postQuit(0)"}));
    EXPECT_EQ(shellState().currentWindow, nullptr);
}

// Each case starts from a fresh recording screen that already shows a window of the running class;
// runTool must only bring it forward and return 0.
TEST_F(ShellTest, SecondCopyBringsTheRunningWindowForwardAndShowsNothing) {
    struct Case {
        const char* runningClass;
        bool iconic;
        std::vector<std::string> expected;
    };
    // An iconic window is restored before it is put in front, and a shown one is only put in
    // front; either class counts as the running copy.
    const Case cases[] = {
        {"CONNECTIONWINZR8", true, {"showWindow(#1, restore)", "setForegroundWindow(#1)"}},
        {"SERIALWINZR8", false, {"setForegroundWindow(#1)"}},
        {"SERIALWINZR8", true, {"showWindow(#1, restore)", "setForegroundWindow(#1)"}},
    };
    for (const Case& c : cases) {
        // In each round runTool's calls land in secondScreen's log, which is compared whole, so no
        // other call may appear there.
        RecordingWindowServices secondScreen;
        secondScreen.addForeignWindow(c.runningClass, c.iconic);
        EXPECT_EQ(runTool(), 0);
        EXPECT_EQ(secondScreen.log(), c.expected) << c.runningClass;
        EXPECT_TRUE(secondScreen.messageBoxes().empty());
    }
    EXPECT_TRUE(serial.log().empty()) << "a second copy does not scan";
}

TEST_F(ShellTest, RefusedWindowClassEndsTheRunSilently) {
    for (const char* refused : {"CONNECTIONWINZR8", "SERIALWINZR8"}) {
        RecordingWindowServices refusingScreen;
        // Either refusal ends the run before any dialog is made, with exit code 0 and no message
        // box.
        refusingScreen.failClass(refused);
        EXPECT_EQ(runTool(), 0) << refused;
        EXPECT_TRUE(refusingScreen.logOf("createDialog").empty()) << refused;
        EXPECT_TRUE(refusingScreen.messageBoxes().empty()) << refused;
    }
    RecordingWindowServices firstRefused;
    firstRefused.failClass("CONNECTIONWINZR8");
    runTool();
    EXPECT_EQ(firstRefused.logOf("registerWindowClass"),
              std::vector<std::string>{"registerWindowClass(\"CONNECTIONWINZR8\")"})
        << "the second class is not tried";
}

TEST_F(ShellTest, ConnectionWindowThatCannotBeCreatedGivesTheBoxAndEnds) {
    // With the connection dialog refused, the run shows the one failure box, posts quit and never
    // scans ports.
    screen.failDialog("CONNECTIONWINZR8");
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(screen.messageBoxes(), std::vector<std::string>{"Error: Can't open window!"});
    EXPECT_TRUE(screen.quitPosted());
    EXPECT_TRUE(serial.log().empty()) << "no scan without a window";
}

TEST_F(ShellTest, TestWindowThatCannotBeCreatedGivesTheBoxWithNoWindowBehindIt) {
    // One port gives the connection window a row 0 to pick; OK then asks for the test window,
    // whose dialog is refused.
    serial.addPort(1);
    screen.failDialog("SERIALWINZR8");
    thenSelectRow(0);
    thenClick("CONNECTIONWINZR8", kConnectionOkId);
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(screen.messageBoxes(), std::vector<std::string>{"Error: Can't open window!"});
    // After the failure neither window exists, so the box stands alone.
    EXPECT_EQ(screen.findWindow("CONNECTIONWINZR8"), nullptr);
    EXPECT_EQ(shellState().currentWindow, nullptr);
}

TEST_F(ShellTest, QuitInTheTestWindowShutsDownOnceAfterTheLoop) {
    // Port 2 is the only row; picking it and pressing OK opens the test window on COM2, and its
    // Quit ends the run.
    serial.addPort(2);
    thenSelectRow(0);
    thenClick("CONNECTIONWINZR8", kConnectionOkId);
    thenClick("SERIALWINZR8", kQuitButtonId);
    bool loopEnded = false;
    screen.whenIdle([&] { loopEnded = true; });  // never reached: the quit ends the loop first

    EXPECT_EQ(runTool(), 0);
    EXPECT_FALSE(loopEnded);
    // Three frames on opening, three all-off frames at shutdown, then the port closed.
    EXPECT_EQ(serial.writes(2).size(), 6u);
    EXPECT_EQ(serial.log().back(), "close(COM2)");
    EXPECT_FALSE(serial.isOpen(2));
    // Two killTimer calls in all, and handle #3 is destroyed a single time: shutdown runs once.
    EXPECT_EQ(screen.logOf("killTimer").size(), 2u);
    EXPECT_EQ(screen.logOf("destroyWindow(#3)").size(), 1u);
}

TEST_F(ShellTest, WindowDestroyedDuringTheLoopEndsTheRunAndIsNotDestroyedTwice) {
    // Destroys the connection window from outside the shell while the loop runs; the shell must
    // end the run and not destroy it again afterwards.
    screen.whenIdle([this] { screen.destroyWindow(screen.findWindow("CONNECTIONWINZR8")); });
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(screen.logOf("destroyWindow(#1)").size(), 1u);
    EXPECT_TRUE(screen.quitPosted());
}

TEST_F(ShellTest, UnknownSwitchTargetCountsAsAFailedOpening) {
    // 5 names no window the shell knows, so switching gives the same failure box and quit as a
    // dialog that fails to open, and the guard is back at 0.
    switchWindow(5);
    EXPECT_EQ(screen.messageBoxes(), std::vector<std::string>{"Error: Can't open window!"});
    EXPECT_TRUE(screen.quitPosted());
    EXPECT_EQ(shellState().switchingGuard, 0);
}

}  // namespace
