// A strict JSON reader for untrusted documents (reports from any bench, a share, a spool, the
// report folder): the whole text must be one well-formed JSON value, nested at most
// kJsonDepthLimit deep, no larger than kJsonSizeLimit and of at most kJsonValueLimit values.
// Strings are decoded to UTF-8; bytes that are not well-formed UTF-8, \u0000 and a lone surrogate
// become U+FFFD, since no store keeps a NUL and a serial must compare equal to one typed the same
// way. A name given twice in one object refuses the document: which one counts would be a guess. A
// number must fit a double.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A monitor report nests four deep; the limit only keeps recursion bounded.
constexpr int kJsonDepthLimit = 16;
constexpr std::size_t kJsonSizeLimit = 8u * 1024 * 1024;
// A value costs about a hundred bytes of tree, so 8 MiB of "0," would take some 400 MB; a report
// of 112 items and a long run's link events holds a few thousand.
constexpr std::size_t kJsonValueLimit = 250000;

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
bool parseJson(const std::string& text, JsonValue& value, std::string& error);

// The same checks, but of a top-level object only the members named in keep are kept, so that
// a reader after two fields holds no tree of the whole document.
bool parseJsonMembers(const std::string& text, const std::vector<std::string>& keep,
                      JsonValue& value, std::string& error);
