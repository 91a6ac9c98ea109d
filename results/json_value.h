// A strict JSON reader for untrusted documents (reports from any bench, a share, a spool): the
// whole text must be one well-formed JSON value, nested at most kJsonDepthLimit deep, no larger
// than the caller allows. Strings are decoded to UTF-8; \u0000 and ill-formed escapes (a lone
// surrogate) become U+FFFD, since no store keeps a NUL.
#pragma once

#include <string>
#include <utility>
#include <vector>

constexpr int kJsonDepthLimit = 32;

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // String: the decoded text; Number: the literal as written
    std::vector<JsonValue> elements;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    // The member of an object, or nullptr (also for a value that is not an object).
    const JsonValue* member(const std::string& name) const;
};

// false with a reason ("at byte 123: ...") when text is not one well-formed JSON value.
// A name given twice in one object is refused: which one counts would be a guess.
bool parseJson(const std::string& text, JsonValue& value, std::string& error);
