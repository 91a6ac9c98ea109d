// The identity read-outs of the test window: the "Mainboard:" text and the "Modules:" list box,
// shown from the decoder's and the registry's state when they changed since last shown.
#pragma once

#include <cstdint>

#include "window/window_services.h"

struct IdentityDisplayState {
    std::uint32_t shownMainboardAt = 0;  // the mainboard's change count when last shown
    std::uint32_t shownListAt = 0;       // the list's change count when last rebuilt
    std::int16_t listLines = 0;          // lines the list box holds
};

IdentityDisplayState& identityDisplay();

// Shows the mainboard's identity and rebuilds the module list where they changed since last
// shown, in the order they changed. A repeat of the same identity is shown again.
void updateIdentity(WindowHandle window);

// Rebuilds the module list box from the registry now (Clear empties it so).
void showModuleList(WindowHandle window);
