// Text an adapter tells about itself (its EEPROM description, a USB string, a field the vendor's
// library filled) is written by whoever programmed the chip: before it is shown in a list, a
// terminal or a report, every byte that is not printable ASCII becomes '?', so no adapter can
// send control sequences to a terminal or break a line. Both platforms' FTDI layers use this.
#pragma once

#include <cstddef>
#include <cstdint>

// The byte itself when it is printable ASCII (0x20..0x7E), else '?'.
char printableAscii(std::uint8_t byte);

// Copies from (fromSize bytes, or up to its first NUL) into to, each byte through printableAscii,
// at most toSize bytes; the rest of to is filled with NULs (a text that fills to has none).
// Returns how many bytes were kept.
std::size_t copyPrintableAscii(char* to, std::size_t toSize, const char* from,
                               std::size_t fromSize);
