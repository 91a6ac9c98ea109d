// Qt window services: the templates rendered as widgets, and the message semantics the core
// relies on (destroy at once, timers, quit before and inside the loop, program-set marks).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "app/qt/dialog_units.h"
#include "app/qt/qt_window_services.h"
#include "tests/qt/qt_wait.h"
#include "ui/dialog_styles.h"
#include "ui/dialog_template.h"
#include "ui/widest_readouts.h"

namespace {

// Every message a recording procedure gets and the window it came for, in arrival order; the
// fixture clears both before each test.
std::vector<WindowMessage> received;
std::vector<WindowHandle> receivedBy;

// Records every message and answers 1, whatever its kind.
int recordingProcedure(WindowHandle window, const WindowMessage& message) {
    received.push_back(message);
    receivedBy.push_back(window);
    return 1;
}

// Counts the recorded messages of one kind.
int countOf(MessageKind kind) {
    int n = 0;
    for (const WindowMessage& message : received) {
        n += message.kind == kind ? 1 : 0;
    }
    return n;
}

class QtWindowServicesTest : public ::testing::Test {
  protected:
    // Installs these services as the ones the core calls and registers a recording procedure for
    // the two window classes most tests create.
    QtWindowServicesTest() {
        received.clear();
        receivedBy.clear();
        installWindowServices(&services);
        services.registerWindowClass("SERIALWINZR8", recordingProcedure);
        services.registerWindowClass("CONNECTIONWINZR8", recordingProcedure);
    }
    ~QtWindowServicesTest() override { installWindowServices(nullptr); }

    // qobject_cast gives null when the control is of another kind, so a non-null result also
    // checks the widget type.
    template <typename Widget>
    Widget* control(WindowHandle window, int id) {
        return qobject_cast<Widget*>(services.controlWidget(window, id));
    }

    QtWindowServices services;
};

TEST_F(QtWindowServicesTest, TestWindowTemplateBecomesWidgetsOfTheRightKind) {
    // createDialog sends exactly one Create message.
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(countOf(MessageKind::Create), 1);
    const DialogTemplate& dialog = *findDialogTemplate("SERIALWINZR8");
    const DialogUnits units = dialogUnitsFor(services.widget(window)->font());
    int withIds = 0;
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItem& item = dialog.items[i];
        // Items with id -1 cannot be looked up by id and are not counted.
        if (item.id == -1) {
            continue;
        }
        ++withIds;
        QWidget* widget = services.controlWidget(window, item.id);
        ASSERT_NE(widget, nullptr) << item.id;
        // The template's rectangle converted from dialog units to pixels with the units of the
        // window's own font.
        const QRect drawn = units.rect(item.x, item.y, item.width, item.height);
        // A text may have widened its box sideways (checked below); nothing else moves.
        const bool text = qobject_cast<QCheckBox*>(widget) != nullptr ||
                          qobject_cast<QRadioButton*>(widget) != nullptr ||
                          (qobject_cast<QLabel*>(widget) != nullptr &&
                           (item.style & kSsTypeMask) != kSsBitmap);
        // A text control keeps its top and height and still covers its template rectangle, so it
        // can only have grown sideways; any other control sits exactly on it.
        if (text) {
            EXPECT_TRUE(widget->geometry().contains(drawn)) << item.id;
            EXPECT_EQ(widget->y(), drawn.y()) << item.id;
            EXPECT_EQ(widget->height(), drawn.height()) << item.id;
        } else {
            EXPECT_EQ(widget->geometry(), drawn) << item.id;
        }
    }
    // 75 template items carry an id, and each produced a control in the expected place.
    EXPECT_EQ(withIds, 75);
    EXPECT_NE(control<QPushButton>(window, 1000), nullptr);
    EXPECT_EQ(control<QPushButton>(window, 1000)->text(), "&Quit");
    EXPECT_NE(control<QCheckBox>(window, 2204), nullptr);
    EXPECT_NE(control<QRadioButton>(window, 2303), nullptr);
    EXPECT_NE(control<QListWidget>(window, 1003), nullptr);
    ASSERT_NE(control<QProgressBar>(window, 2506), nullptr);
    // The bar is vertical and shows no text.
    EXPECT_EQ(control<QProgressBar>(window, 2506)->orientation(), Qt::Vertical);
    EXPECT_FALSE(control<QProgressBar>(window, 2506)->isTextVisible());
    ASSERT_NE(control<QLabel>(window, 2207), nullptr);
    EXPECT_EQ(control<QLabel>(window, 2207)->text(), "1");
    // A read-out is a label with a sunken frame that starts with its template text, "1" here and
    // "-" for 1002.
    EXPECT_EQ(control<QLabel>(window, 2207)->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(control<QLabel>(window, 1002)->text(), "-");
    // Eight group boxes anywhere beneath the top window.
    EXPECT_EQ(services.widget(window)->findChildren<QGroupBox*>().size(), 8);

    QWidget* top = services.widget(window);
    EXPECT_EQ(top->windowTitle(), "ORVAN Mask Test");
    // The window size also comes from dialog units, 730 by 360.
    EXPECT_EQ(top->size(), QSize(units.x(730), units.y(360)));
    EXPECT_FALSE(top->windowFlags() & Qt::WindowMinMaxButtonsHint) << "no system menu";
    // Windows closes a window without a system menu on Alt+F4 all the same; a window manager
    // that honours the hints closes only a window that keeps its close function.
    EXPECT_TRUE(top->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << "Alt+F4 closes it";
    // createDialog leaves the window hidden until showWindow.
    EXPECT_FALSE(top->isVisible()) << "not visible until shown";
    EXPECT_GT(units.baseX, 3);
    EXPECT_GT(units.baseY, 8);
}

// What a window procedure does to the controls while its window is being created.
int writingInCreate(WindowHandle window, const WindowMessage& message) {
    received.push_back(message);
    // Writes to two controls and the title while handling Create, to show which of them exist at
    // that moment.
    if (message.kind == MessageKind::Create) {
        windowServices().setItemText(window, 2207, "9");
        windowServices().checkButton(window, 2204, true);
        windowServices().setWindowText(window, "moved in create");
    }
    return 1;
}

TEST_F(QtWindowServicesTest, CreateComesBeforeTheControlsExistAsUnderWindows) {
    services.registerWindowClass("SERIALWINZR8", writingInCreate);
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(countOf(MessageKind::Create), 1);
    EXPECT_EQ(control<QLabel>(window, 2207)->text(), "1") << "the read-out did not exist yet";
    EXPECT_FALSE(control<QCheckBox>(window, 2204)->isChecked()) << "nor did the check box";
    EXPECT_EQ(services.widget(window)->windowTitle(), "moved in create")
        << "the window itself exists";
}

// Every text of the templates is shown whole in the font in use: each box is at least as wide
// as its text (a read-out as its widest value), and making room moved nothing onto a neighbour
// it was clear of, nor out of its group box.
TEST_F(QtWindowServicesTest, EveryTextIsShownWholeAndNothingWidenedOverlapsANeighbour) {
    // Each of the three templates is created in turn and checked on its own.
    for (const char* name : {"CONNECTIONWINZR8", "SERIALWINZR8", "PORTSCANWINZR8"}) {
        SCOPED_TRACE(name);
        // The port scan class must be registered before its template can be made.
        services.registerWindowClass("PORTSCANWINZR8", recordingProcedure);
        const WindowHandle window = services.createDialog(name, nullptr);
        ASSERT_NE(window, nullptr);
        const DialogTemplate& dialog = *findDialogTemplate(name);
        const DialogUnits units = dialogUnitsFor(services.widget(window)->font());
        // Only the top's direct children are taken, one per template item and in template order,
        // so shown[i] belongs to items[i].
        const QList<QWidget*> shown =
            services.widget(window)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(shown.size(), dialog.itemCount) << "one widget per template item, in order";
        for (int i = 0; i < dialog.itemCount; ++i) {
            const DialogItem& item = dialog.items[i];
            QWidget* widget = shown[i];
            const std::string what = std::to_string(item.id) + " \"" + item.text + "\"";
            int needed = 0;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // A bitmap label holds a picture, not text, and is skipped.
                if ((item.style & kSsTypeMask) == kSsBitmap) {
                    continue;
                }
                QString text = QString::fromLatin1(item.text);
                // A read-out is measured by its widest value rather than its template text.
                if (const char* widest = widestReadoutText(item.id)) {
                    text = QString::fromLatin1(widest);
                }
                // The text's width plus the frame on both sides.
                needed = label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth();
            } else if (qobject_cast<QCheckBox*>(widget) != nullptr ||
                       qobject_cast<QRadioButton*>(widget) != nullptr) {
                // sizeHint covers the check mark or radio circle as well as the text.
                needed = widget->sizeHint().width();
            } else {
                // Other controls are not measured for width.
                continue;
            }
            EXPECT_GE(widget->width(), needed) << what;
        }
        // Pairs clear of each other in the template stay clear; group boxes keep what they held.
        for (int a = 0; a < dialog.itemCount; ++a) {
            const DialogItem& first = dialog.items[a];
            // Pairs are judged by their template rectangles, so only a change made while building
            // the widgets can fail the checks below.
            const QRect drawnA = units.rect(first.x, first.y, first.width, first.height);
            const bool boxA = qobject_cast<QGroupBox*>(shown[a]) != nullptr;
            for (int b = 0; b < dialog.itemCount; ++b) {
                const DialogItem& second = dialog.items[b];
                const QRect drawnB = units.rect(second.x, second.y, second.width, second.height);
                const bool boxB = qobject_cast<QGroupBox*>(shown[b]) != nullptr;
                // A group box is never taken as the inner item of a pair.
                if (a == b || boxA) {
                    continue;
                }
                const std::string pair =
                    std::string("\"") + first.text + "\" and \"" + second.text + "\"";
                if (boxB) {
                    // If the template put item a inside group box b, the widgets must still keep
                    // it inside.
                    if (drawnB.contains(drawnA)) {
                        EXPECT_TRUE(shown[b]->geometry().contains(shown[a]->geometry())) << pair;
                    }
                } else if (a < b && !drawnA.intersects(drawnB)) {
                    // Each other pair is checked once, and only pairs clear of each other in the
                    // template must stay clear; overlaps drawn in the template are allowed.
                    EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry())) << pair;
                }
            }
        }
    }
}

TEST_F(QtWindowServicesTest, ConnectionWindowStaysOnTopAndUnknownTemplatesFail) {
    const WindowHandle window = services.createDialog("CONNECTIONWINZR8", nullptr);
    ASSERT_NE(window, nullptr);
    // The connection window carries the stay-on-top hint and can be found by its class name.
    EXPECT_TRUE(services.widget(window)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(services.findWindow("CONNECTIONWINZR8"), window);
    // An unknown template name creates nothing.
    EXPECT_EQ(services.createDialog("NOSUCHTEMPLATE", nullptr), nullptr);

    // Fresh services without registered classes refuse a known template.
    QtWindowServices noClasses;
    EXPECT_EQ(noClasses.createDialog("SERIALWINZR8", nullptr), nullptr)
        << "a template whose class is not registered cannot be made";
}

TEST_F(QtWindowServicesTest, MarksAreSetByTheProgramOnly) {
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    services.showWindow(window, ShowCommand::Show);
    auto* box = control<QCheckBox>(window, 2204);
    auto* red = control<QRadioButton>(window, 2306);
    received.clear();
    // Clicks through the widgets, as by the user, report a Command with the control id and leave
    // the mark unset, so only the program sets marks.
    box->click();
    red->click();
    EXPECT_FALSE(box->isChecked()) << "a click reports the command and leaves the mark";
    EXPECT_FALSE(red->isChecked());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].kind, MessageKind::Command);
    EXPECT_EQ(received[0].controlId, 2204);
    EXPECT_EQ(received[1].controlId, 2306);

    // checkButton sets a check box's mark from the program.
    services.checkButton(window, 2204, true);
    EXPECT_TRUE(box->isChecked());
    // checkRadioButton marks the last argument within the first-to-second id range and clears the
    // rest: 2306 on and 2305 off, then 2307 takes over from 2306.
    services.checkRadioButton(window, 2305, 2307, 2306);
    EXPECT_TRUE(red->isChecked());
    EXPECT_FALSE(control<QRadioButton>(window, 2305)->isChecked());
    services.checkRadioButton(window, 2305, 2307, 2307);
    EXPECT_FALSE(red->isChecked());
    EXPECT_TRUE(control<QRadioButton>(window, 2307)->isChecked());
}

TEST_F(QtWindowServicesTest, PicturesTextsListsAndBars) {
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    // Bitmaps are loaded by resource name; an unknown name gives null.
    const BitmapHandle switchOff = services.loadBitmap("BILD1");
    const BitmapHandle dial = services.loadBitmap("BILD24");
    ASSERT_NE(switchOff, nullptr);
    EXPECT_EQ(services.loadBitmap("BILD99"), nullptr);
    services.setItemImage(window, 2000, switchOff);
    // The label is resized to the picture, 22 by 43, whatever its template size.
    EXPECT_EQ(control<QLabel>(window, 2000)->pixmap().size(), QSize(22, 43));
    EXPECT_EQ(control<QLabel>(window, 2000)->size(), QSize(22, 43))
        << "a picture shows at its own size, not the control's";
    services.setItemImage(window, 2200, dial);
    EXPECT_EQ(control<QLabel>(window, 2200)->pixmap().size(), QSize(34, 34));
    // A null bitmap clears the picture.
    services.setItemImage(window, 2200, nullptr);
    EXPECT_TRUE(control<QLabel>(window, 2200)->pixmap().isNull());

    services.setItemText(window, 2201, "25");
    EXPECT_EQ(control<QLabel>(window, 2201)->text(), "25");

    services.listAddString(window, 1003, "v3  -  ORVAN ZR8 Trim Modul");
    services.listAddString(window, 1003, "v1  -  Unknown I2C Device");
    // Deleting index 0 removes the first line; index 5 is past the end and changes nothing,
    // leaving one line.
    services.listDeleteString(window, 1003, 0);
    services.listDeleteString(window, 1003, 5);
    auto* list = control<QListWidget>(window, 1003);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "v1  -  Unknown I2C Device");
    // No row is selected after the program's adds and deletes.
    EXPECT_EQ(services.listCurrentSelection(window, 1003), -1);
    received.clear();
    // A selection made through the widget, as by the user, notifies the window with
    // kListSelectionChanged for list 1003.
    list->setCurrentRow(0);
    EXPECT_EQ(services.listCurrentSelection(window, 1003), 0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().controlId, 1003);
    EXPECT_EQ(received.back().notification, kListSelectionChanged);

    // Range 0 to 127: position 64 is shown as is, and 149, beyond the top, shows the bar full at
    // 127.
    services.setProgressRange(window, 2506, 0, 127);
    services.setProgressPosition(window, 2506, 64);
    EXPECT_EQ(control<QProgressBar>(window, 2506)->value(), 64);
    services.setProgressPosition(window, 2506, 149);
    EXPECT_EQ(control<QProgressBar>(window, 2506)->value(), 127) << "beyond the range: full";

    // enableItem with false disables the control's widget.
    services.enableItem(window, 1001, false);
    EXPECT_FALSE(services.controlWidget(window, 1001)->isEnabled());
}

TEST_F(QtWindowServicesTest, DestroyRunsItsHandlingAtOnceAndStopsItsTimers) {
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    // Timer 1 at 5 ms must tick at least three times within 2 s before the destroy.
    services.setTimer(window, 1, 5);
    ASSERT_TRUE(waitUntil([] { return countOf(MessageKind::Timer) >= 3; }, 2000))
        << "timer 1 keeps firing";
    // destroyWindow delivers Destroy before it returns, as the last message recorded.
    services.destroyWindow(window);
    ASSERT_EQ(received.back().kind, MessageKind::Destroy) << "before destroyWindow returns";
    const int ticks = countOf(MessageKind::Timer);
    // 50 ms of event processing bring no further ticks, so the destroy stopped the timer.
    runEventsFor(50);
    EXPECT_EQ(countOf(MessageKind::Timer), ticks) << "no timer message after the destroy";
    EXPECT_EQ(services.widget(window), nullptr);
    EXPECT_EQ(services.findWindow("SERIALWINZR8"), nullptr);
    services.destroyWindow(window);  // a second destroy is harmless
}

TEST(QtWindowServicesLifetime, ARedrawQueuedByAPaintComesToNothingOnceItsWindowIsDestroyed) {
    // A destroyed window is deleted later; the redraw its last paint queued must not reach the
    // services, which may be gone by then (a second program run in the same process).
    received.clear();
    {
        // The services live only in this block, so they are gone while events queued before the
        // destroy are still processed.
        QtWindowServices services;
        installWindowServices(&services);
        services.registerWindowClass("SERIALWINZR8", recordingProcedure);
        const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
        services.showWindow(window, ShowCommand::Show);
        QWidget* widget = services.widget(window);
        // The window must be exposed before a repaint paints it.
        ASSERT_TRUE(waitUntil([widget] { return widget->windowHandle()->isExposed(); }, 2000));
        // Pending events are handled first, so before counts only what came earlier.
        QCoreApplication::processEvents();
        const std::size_t before = received.size();
        widget->repaint();  // queues the redraw that follows a paint
        services.destroyWindow(window);
        ASSERT_EQ(received.size(), before + 1) << "only the Destroy message";
        installWindowServices(nullptr);
    }
    // Events run after the services are gone add no message.
    const std::size_t gone = received.size();
    runEventsFor(50);
    EXPECT_EQ(received.size(), gone);
}

TEST_F(QtWindowServicesTest, KilledTimerStopsAndTimerIdsStaySeparate) {
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    services.setTimer(window, 1, 5);
    // Timer 2 at 5000 ms cannot fire during the wait, so every recorded tick must carry id 1.
    services.setTimer(window, 2, 5000);
    ASSERT_TRUE(waitUntil([] { return countOf(MessageKind::Timer) >= 2; }, 2000));
    for (const WindowMessage& message : received) {
        if (message.kind == MessageKind::Timer) {
            EXPECT_EQ(message.timerId, 1);
        }
    }
    // After killTimer, no tick arrives in the next 40 ms.
    services.killTimer(window, 1);
    const int ticks = countOf(MessageKind::Timer);
    runEventsFor(40);
    EXPECT_EQ(countOf(MessageKind::Timer), ticks);
}

TEST_F(QtWindowServicesTest, QuitBeforeTheLoopEndsItAtOnceAndInsideTheLoopAfterTheMessage) {
    {
        // A quit posted before any loop makes runMessageLoop return the posted code at once.
        QtWindowServices early;
        early.postQuit(0);
        EXPECT_EQ(early.runMessageLoop(), 0);
    }
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    services.setTimer(window, 1, 5);
    // Inside the loop, a quit posted 20 ms in, while timer 1 ticks, ends the loop with code 0 and
    // leaves quitRequested set.
    QTimer::singleShot(20, [this] { services.postQuit(0); });
    EXPECT_EQ(services.runMessageLoop(), 0);
    EXPECT_TRUE(services.quitRequested());
    EXPECT_NE(services.widget(window), nullptr) << "the loop leaves the window to its owner";
}

TEST_F(QtWindowServicesTest, PaintReachesTheProcedureWhenShown) {
    const WindowHandle window = services.createDialog("SERIALWINZR8", nullptr);
    services.showWindow(window, ShowCommand::Show);
    // updateWindow on a shown window leads to a Paint message within 2 s.
    services.updateWindow(window);
    // The full redraw follows the paint at once, outside it.
    EXPECT_TRUE(waitUntil([] { return countOf(MessageKind::Paint) >= 1; }, 2000));
    // setWindowPosition places the window's top left at (15, 15), and setWindowText sets its
    // title.
    services.setWindowPosition(window, 15, 15);
    EXPECT_EQ(services.widget(window)->pos(), QPoint(15, 15));
    services.setWindowText(window, "ORVAN ZR8 Test Tool - COMM - COM5");
    EXPECT_EQ(services.widget(window)->windowTitle(), "ORVAN ZR8 Test Tool - COMM - COM5");
}

}  // namespace
