// UTF-8 as the user typed it: checked, counted and escaped character by character.
#include "text/user_text.h"

#include <cstdio>

#include "text/text_escape.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kIllFormed = 0xFFFFFFFF;

// The next character from at, which moves past it. An ill-formed part gives kIllFormed and is
// passed over up to (not including) the first byte that could not continue it, which may start
// the next character.
char32_t nextCharacter(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int following = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
        character = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        character = lead & 0x0Fu;
        lower = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        upper = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        character = lead & 0x07u;
        lower = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        upper = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return kIllFormed;
    }
    for (int i = 0; i < following; ++i) {
        if (at >= text.size()) {
            return kIllFormed;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < lower || byte > upper) {
            return kIllFormed;
        }
        character = (character << 6) | (byte & 0x3Fu);
        ++at;
        lower = 0x80;
        upper = 0xBF;
    }
    return character;
}

std::string escapedControl(char32_t character) {
    // Room for any char32_t, not only the control characters that come here, so that the
    // compiler can see the text is never cut short.
    char text[12];
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(character));
    return text;
}

// Runs each character of the text, ill-formed parts as U+FFFD, through add.
template <typename Add>
void eachCharacter(const std::string& text, Add add) {
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t character = nextCharacter(text, at);
        add(character == kIllFormed ? kReplacement : character);
    }
}

}  // namespace

void appendUtf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

bool isControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

std::string validUtf8(const std::string& text) {
    std::string out;
    eachCharacter(text, [&](char32_t character) { appendUtf8(out, character); });
    return out;
}

std::size_t utf8Length(const std::string& text) {
    std::size_t count = 0;
    eachCharacter(text, [&](char32_t) { ++count; });
    return count;
}

std::string utf8Prefix(const std::string& text, std::size_t characters) {
    std::string out;
    std::size_t count = 0;
    eachCharacter(text, [&](char32_t character) {
        if (count++ < characters) {
            appendUtf8(out, character);
        }
    });
    return out;
}

bool holdsControlCharacter(const std::string& text) {
    bool found = false;
    eachCharacter(text,
                  [&](char32_t character) { found = found || isControlCharacter(character); });
    return found;
}

std::string userJsonString(const std::string& text) {
    std::string out = "\"";
    eachCharacter(text, [&](char32_t character) {
        if (character == '"' || character == '\\') {
            out += '\\';
            out += static_cast<char>(character);
        } else if (isControlCharacter(character)) {
            out += escapedControl(character);
        } else {
            appendUtf8(out, character);
        }
    });
    return out + "\"";
}

std::string userMarkupText(const std::string& text) {
    std::string out;
    eachCharacter(text, [&](char32_t character) {
        if (const char* entity = markupEntity(character)) {
            out += entity;
        } else if (character == 0xFFFE || character == 0xFFFF) {
            appendUtf8(out, kReplacement);  // XML cannot carry these two
        } else if (isControlCharacter(character)) {
            out += escapedControl(character);
        } else {
            appendUtf8(out, character);
        }
    });
    return out;
}
