/*
 * Keeps the test window's mainboard read-out and module list in step with the decoder. Each part's
 * change stamp is compared with the stamp last shown, which is kept in the shared
 * IdentityDisplayState, and only a part that changed is redrawn. When both parts changed, the one
 * with the earlier stamp is redrawn first.
 */
#include "ui/identity_display.h"

#include "ui/identity_text.h"
#include "ui/test_window_ids.h"

namespace {

void showMainboard(WindowHandle window) {
    const MainboardIdentity& mainboard = decoderState().mainboard;
    char text[kMainboardTextSize];
    mainboardText(mainboard, text);
    windowServices().setItemText(window, kMainboardReadoutId, text);
    identityDisplay().shownMainboardAt = mainboard.changedAt;
}

}  // namespace

IdentityDisplayState& identityDisplay() {
    static IdentityDisplayState state;
    return state;
}

void updateIdentity(WindowHandle window) {
    const IdentityDisplayState& shown = identityDisplay();
    const std::uint32_t mainboardAt = decoderState().mainboard.changedAt;
    const std::uint32_t listAt = moduleRegistry().listChangedAt;
    const bool mainboardChanged = mainboardAt != shown.shownMainboardAt;
    const bool listChanged = listAt != shown.shownListAt;
    // For example, a mainboard stamp of 5 and a list stamp of 7 show the mainboard first; with
    // equal stamps the list goes first.
    const bool mainboardFirst = !listChanged || mainboardAt < listAt;
    if (mainboardChanged && mainboardFirst) {
        showMainboard(window);
    }
    if (listChanged) {
        showModuleList(window);
    }
    if (mainboardChanged && !mainboardFirst) {
        showMainboard(window);
    }
}

void showModuleList(WindowHandle window) {
    IdentityDisplayState& shown = identityDisplay();
    const ModuleRegistry& registry = moduleRegistry();
    WindowServices& services = windowServices();
    // Item 0 is deleted as many times as lines were last shown, which empties the list before it
    // is filled again.
    for (int line = 0; line < shown.listLines; ++line) {
        services.listDeleteString(window, kModuleListId, 0);
    }
    shown.listLines = 0;
    shown.shownListAt = registry.listChangedAt;
    char line[kModuleListLineSize];
    for (const ModuleEntry& entry : registry.entries) {
        if (entry.present == 0) {
            continue;
        }
        moduleListLine(entry, line);
        services.listAddString(window, kModuleListId, line);
        shown.listLines = static_cast<std::int16_t>(shown.listLines + 1);
    }
}
