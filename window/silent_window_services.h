// Window services that do nothing and create nothing: the stand-in until a platform installs
// its own, and a base for tests that only count what reaches the screen.
#pragma once

#include "window/window_services.h"

// Every override returns at once without touching any window: the creators and lookups give null,
// the counters and the loop give 0, and every setter is empty.
class SilentWindowServices : public WindowServices {
  public:
    int registerWindowClass(const char*, WindowProcedure) override { return 0; }
    // null is createDialog's failure result, so code opening a window here takes the same path as
    // after a failed creation.
    WindowHandle createDialog(const char*, WindowHandle) override { return nullptr; }
    void destroyWindow(WindowHandle) override {}
    void showWindow(WindowHandle, ShowCommand) override {}
    void updateWindow(WindowHandle) override {}
    void setWindowPosition(WindowHandle, int, int) override {}
    void setWindowText(WindowHandle, const char*) override {}
    WindowHandle findWindow(const char*) override { return nullptr; }
    bool isIconic(WindowHandle) override { return false; }
    void setForegroundWindow(WindowHandle) override {}
    // Returns 0 at once instead of waiting for postQuit, so a run on these services leaves its
    // message loop immediately with exit code 0.
    int runMessageLoop() override { return 0; }
    void postQuit(int) override {}
    void setItemText(WindowHandle, int, const char*) override {}
    void setItemImage(WindowHandle, int, BitmapHandle) override {}
    void listAddString(WindowHandle, int, const char*) override {}
    void listDeleteString(WindowHandle, int, int) override {}
    // -1 is the interface's value for no selection, so code reading the list box always sees
    // nothing chosen.
    int listCurrentSelection(WindowHandle, int) override { return -1; }
    void checkRadioButton(WindowHandle, int, int, int) override {}
    void checkButton(WindowHandle, int, bool) override {}
    void enableItem(WindowHandle, int, bool) override {}
    void setProgressRange(WindowHandle, int, int, int) override {}
    void setProgressPosition(WindowHandle, int, int) override {}
    void setTimer(WindowHandle, int, unsigned) override {}
    void killTimer(WindowHandle, int) override {}
    void messageBox(const char*, const char*) override {}
    // null is the interface's result for a missing resource, so every picture loaded through these
    // services is missing.
    BitmapHandle loadBitmap(const char*) override { return nullptr; }
};
