// Fuzz target for the reader of earlier reports (attempt numbering). Reports in the folder are
// untrusted: any text must be read or refused without a fault, with recursion kept to the fixed
// depth (ASan's stack checks see a runaway). What it reads must hold up: a document it takes is
// refused once its closing brace is cut off, and the unit and attempt it found, written into a
// fresh document, are read back exactly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "monitor/production/report_fields.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A JSON string that reads back to exactly these bytes: quote, backslash and control bytes
// escaped, every other byte as it is (the reader keeps bytes outside ASCII unchanged).
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReportFields fields;
    if (!readReportFields(text, fields)) {
        return 0;
    }
    const std::size_t brace = text.find_last_not_of(" \t\r\n");
    check(brace != std::string::npos && text[brace] == '}');
    check(text.find_first_not_of(" \t\r\n") == text.find('{'));
    ReportFields cut;
    check(!readReportFields(text.substr(0, brace), cut));

    // What was found, in a document of its own, nested among other members.
    std::string document = "{\"before\":[{\"unit\":\"not this one\",\"attempt\":99}]";
    if (fields.hasUnit) {
        document += ",\"unit\":" + literal(fields.unit);
    }
    const bool finite = std::isfinite(fields.attempt);
    if (fields.hasAttempt && finite) {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", fields.attempt);
        document += ",\"attempt\":" + std::string(number);
    }
    document += ",\"after\":{\"attempt\":{\"unit\":1}}}";
    ReportFields again;
    check(readReportFields(document, again));
    check(again.hasUnit == fields.hasUnit && again.unit == fields.unit);
    if (finite) {
        check(again.hasAttempt == fields.hasAttempt && again.attempt == fields.attempt);
    }
    return 0;
}
