// The filter for text that adapters tell about themselves.
#include "link/printable_ascii.h"

#include <cstring>

char printableAscii(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

std::size_t copyPrintableAscii(char* to, std::size_t toSize, const char* from,
                               std::size_t fromSize) {
    std::size_t kept = 0;
    // A NUL within the first fromSize bytes ends the copy there, so kept counts only the bytes
    // before it.
    for (; kept < toSize && kept < fromSize && from[kept] != '\0'; ++kept) {
        to[kept] = printableAscii(static_cast<std::uint8_t>(from[kept]));
    }
    // kept never exceeds toSize, so this length cannot wrap. For example, toSize 4 and "ab" give
    // 'a','b',0,0 and return 2.
    std::memset(to + kept, 0, toSize - kept);
    return kept;
}
