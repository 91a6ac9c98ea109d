/*
 * Turns the decoder's mainboard identity and the registry's module entries into the texts of the
 * read-out and the list. Each text is written with snprintf into a fixed-size buffer, so longer
 * output is cut to the buffer and always ends in a terminator. The list overload counts only
 * present entries, so line n is the n-th present entry in the order of the registry's entries.
 */
#include "ui/identity_text.h"

#include <cstdio>

void mainboardText(const MainboardIdentity& mainboard, char (&text)[kMainboardTextSize]) {
    const std::int32_t* part = mainboard.parts;
    switch (mainboard.kind) {
        case MainboardIdentityKind::None:
            std::snprintf(text, sizeof text, "-");
            return;
        case MainboardIdentityKind::Number:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(mainboard.number));
            return;
        case MainboardIdentityKind::Identification:
            break;
    }
    // The number is written first, then the character only when it is non-zero, so parts {12, 'a',
    // ...} give "12a" and parts {12, 0, ...} give "12".
    char first[16];  // at most "127" and one character
    if (part[1] != 0) {
        std::snprintf(first, sizeof first, "%d%c", static_cast<int>(part[0]),
                      static_cast<char>(part[1]));
    } else {
        std::snprintf(first, sizeof first, "%d", static_cast<int>(part[0]));
    }
    // part[3] comes before part[2] in the text: parts {12, 'a', 7, 3, 0} give first "12a" and then
    // "12a-3-7".
    if (part[4] != 0) {
        std::snprintf(text, sizeof text, "%s-%d%c-%d", first, static_cast<int>(part[3]),
                      static_cast<char>(part[4]), static_cast<int>(part[2]));
    } else {
        std::snprintf(text, sizeof text, "%s-%d-%d", first, static_cast<int>(part[3]),
                      static_cast<int>(part[2]));
    }
}

void moduleListLine(const ModuleEntry& entry, char (&line)[kModuleListLineSize]) {
    // A name never comes near the limit; the bound keeps the line inside its buffer anyway.
    std::snprintf(line, sizeof line, "v%d  -  %.240s", entry.version, entry.name);
}

int moduleListLine(const ModuleRegistry& registry, int index, char (&line)[kModuleListLineSize]) {
    int present = 0;
    for (const ModuleEntry& entry : registry.entries) {
        // present is compared first and only then advanced, so index 0 matches the first present
        // entry; entries whose present is 0 never count, whatever index asks for.
        if (entry.present != 0 && present++ == index) {
            moduleListLine(entry, line);
            return 1;
        }
    }
    return 0;
}
