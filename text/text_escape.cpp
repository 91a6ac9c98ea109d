/*
 * Escapes single-byte text for JSON string literals and for HTML, taking each byte on its own
 * without UTF-8 decoding. It also supplies hexDigit() to the JSON reader and markupEntity() to the
 * user-text functions.
 */
#include "text/text_escape.h"

#include <cstdio>

namespace {

// DEL counts as a control byte here, beside the C0 range.
bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Both formats used in this file print only a few characters, well within the 16-byte buffer.
std::string hexEscape(const char* format, unsigned char byte) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(byte));
    return text;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (isControl(byte) || byte >= 0x80) {
            out += hexEscape("\\u%04x", byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

const char* markupEntity(char32_t c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return nullptr;
    }
}

std::string htmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is widened to char32_t, so only the five ASCII marks find an entity.
        if (const char* entity = markupEntity(byte)) {
            out += entity;
        } else if (isControl(byte)) {
            // For example, ESC (0x1B) becomes the four visible characters \x1B.
            out += hexEscape("\\x%02X", byte);
        } else if (byte >= 0x80) {
            out += hexEscape("&#x%02X;", byte);
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
