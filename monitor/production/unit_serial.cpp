// Checking a unit's serial and making it safe for a file name.
#include "monitor/production/unit_serial.h"

#include "text/user_text.h"

bool checkUnitSerial(const std::string& text, std::string& unit, std::string& error) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        error = "the unit serial is empty: type or scan it again";
        return false;
    }
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    // Kept as the UTF-8 typed; a byte that is not UTF-8 becomes U+FFFD here, so the serial that
    // is stored, counted and compared with earlier reports is the same text throughout.
    const std::string trimmed = validUtf8(text.substr(start, end + 1 - start));
    if (utf8Length(trimmed) > kUnitSerialLimit) {
        error = "the unit serial is longer than " + std::to_string(kUnitSerialLimit) +
                " characters: " + userJsonString(utf8Prefix(trimmed, 20)) + "...";
        return false;
    }
    if (holdsControlCharacter(trimmed)) {
        error = "the unit serial " + userJsonString(trimmed) + " holds a control character";
        return false;
    }
    unit = trimmed;
    return true;
}

std::string unitFileStem(const std::string& unit) {
    std::string stem = unit.substr(0, kUnitSerialLimit);
    for (char& c : stem) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!kept) {
            c = '_';
        }
    }
    return stem.empty() ? "_" : stem;
}
