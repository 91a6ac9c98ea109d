// The JSON reader for untrusted documents, in both of its modes: the whole tree, and only some
// members of the top-level object. Both must refuse exactly the same texts.
#include "text/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// An array of n zeros: n + 1 values.
std::string manyZeros(std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) {
        text += i == 0 ? "0" : ",0";
    }
    return text + "]";
}

// An object of names n0 .. n(count - 1), then n(repeat) once more when repeat >= 0.
std::string objectOfNames(int count, int repeat) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "\"n" : ",\"n") + std::to_string(i) + "\":" + std::to_string(i);
    }
    if (repeat >= 0) {
        text += ",\"n" + std::to_string(repeat) + "\":0";
    }
    return text + "}";
}

bool readsInEitherMode(const std::string& text, std::string& error) {
    JsonValue whole;
    JsonValue some;
    std::string partError;
    const bool all = parseJson(text, whole, error);
    const bool part = parseJsonMembers(text, {"unit"}, some, partError);
    EXPECT_EQ(all, part) << text.substr(0, 60);
    EXPECT_EQ(error, partError) << text.substr(0, 60);
    return all;
}

TEST(JsonValue, RefusesWhatIsNotOneWellFormedValueInEitherMode) {
    struct Case {
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {R"({"unit":"A","unit":"B"})", "given twice"},
        {R"({"a":[{"x":1,"y":2,"x":3}],"unit":"A"})", "given twice"},
        {R"({"a":1,"\u0061":2})", "given twice"},  // the same name once decoded
        {R"({"attempt":1e999})", "beyond what a double holds"},
        {R"({"a":-1e400})", "beyond what a double holds"},
        {R"({"a":01})", "missing in an object"},
        {R"({"a":1.})", "fraction has no digits"},
        {R"({"a":1e})", "exponent has no digits"},
        {R"({"a":+1})", "not a JSON value"},
        {R"({"a":[1,]})", "not a JSON value"},
        {R"({"a":1,})", "name must be a string"},
        {"{\"a\":\"x\ty\"}", "control character"},
        {R"({"a":"\x41"})", "unknown escape"},
        {R"({"a":"\u00G1"})", "not a hex digit"},
        {R"({"a":"\ud83d\u00G1"})", "not a hex digit"},
        {R"({"a":"\u00)", "cut short"},
        {R"({"a":"abc)", "not closed"},
        {R"({"a":tru})", "not a JSON value"},
        {R"({"a":1} x)", "text after"},
        {"", "ends where a value should be"},
        {"{\"a\":" + nested(kJsonDepthLimit + 1) + "}", "nested too deep"},
        {std::string(kJsonSizeLimit + 1, ' '), "larger than 8 MiB"},
        {manyZeros(kJsonValueLimit), "more than 250000 values"},  // the array is one more
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readsInEitherMode(c.text, error)) << c.text.substr(0, 60);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text.substr(0, 60) << ": " << error;
    }
    // A name given twice in objects small and large, the first name or the last again: refused
    // at the byte after it.
    for (const int count : {1, 15, 16, 17, 40}) {
        for (const int repeat : {0, count - 1}) {
            const std::string text = objectOfNames(count, repeat);
            std::string error;
            EXPECT_FALSE(readsInEitherMode(text, error)) << text;
            EXPECT_EQ(error, "at byte " + std::to_string(text.size() - 3) +
                                 ": a member's name is given twice")
                << text;
        }
    }
    std::string error;
    EXPECT_TRUE(readsInEitherMode(objectOfNames(40, -1), error)) << error;
    EXPECT_TRUE(readsInEitherMode("{\"a\":" + nested(kJsonDepthLimit) + "}", error)) << error;
    EXPECT_TRUE(readsInEitherMode(" [1e-300, -0, 0.5E+3, true, null] ", error)) << error;
    EXPECT_TRUE(readsInEitherMode(manyZeros(kJsonValueLimit - 1), error)) << error;
}

TEST(JsonValue, StringsDecodeToWellFormedUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("A\"\\\/\b\f\n\r\t")", "A\"\\/\b\f\n\r\t"},
        {R"("plain \"quoted\" then\ttab, \u00e9 and )"
         "\xC3\xA9 \xFF"
         R"( end")",
         "plain \"quoted\" then\ttab, \xC3\xA9 and \xC3\xA9 \xEF\xBF\xBD end"},
        {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},          // a surrogate pair is one character
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},                  // a lone high surrogate
        {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the pair in the wrong order
        {R"("\ud83d\u0041")",
         "\xEF\xBF\xBD"
         "A"},  // a high surrogate before a plain escape
        {R"("a\u0000b")",
         "a\xEF\xBF\xBD"
         "b"},                         // no NUL reaches a store or a serial
        {"\"\xC3\xA9\"", "\xC3\xA9"},  // UTF-8 as it is
        {"\"a\xFF"
         "b\xC3\"",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},                                             // bytes that are not UTF-8
        {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate as UTF-8
    };
    for (const auto& c : cases) {
        JsonValue value;
        std::string error;
        ASSERT_TRUE(parseJson(c.first, value, error)) << c.first << ": " << error;
        EXPECT_EQ(value.type, JsonValue::Type::String) << c.first;
        EXPECT_EQ(value.text, c.second) << c.first;
    }
}

TEST(JsonValue, ReadsTheWholeTreeInOrder) {
    JsonValue value;
    std::string error;
    ASSERT_TRUE(parseJson(R"({"b":[1,-2.5e2,"x"],"a":{"t":true,"n":null}})", value, error))
        << error;
    ASSERT_EQ(value.members.size(), 2u);
    EXPECT_EQ(value.members[0].first, "b");
    const JsonValue* list = value.member("b");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->elements.size(), 3u);
    EXPECT_EQ(list->elements[1].number, -250.0);
    EXPECT_EQ(list->elements[1].text, "-2.5e2");
    EXPECT_EQ(list->elements[2].text, "x");
    const JsonValue* inner = value.member("a");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->member("t"), nullptr);
    EXPECT_TRUE(inner->member("t")->boolean);
    EXPECT_EQ(inner->member("n")->type, JsonValue::Type::Null);
    EXPECT_EQ(inner->member("missing"), nullptr);
    EXPECT_EQ(list->member("b"), nullptr);
}

TEST(JsonValue, KeepsOnlyTheNamedTopLevelMembersAndAllBelowThem) {
    JsonValue value;
    std::string error;
    ASSERT_TRUE(parseJsonMembers(
        R"({"skip":{"unit":"inner"},"unit":{"a":[1,{"b":2}]},"attempt":3,"more":[4,5]})",
        {"unit", "attempt"}, value, error))
        << error;
    EXPECT_EQ(value.type, JsonValue::Type::Object);
    ASSERT_EQ(value.members.size(), 2u);
    EXPECT_EQ(value.members[0].first, "unit");
    EXPECT_EQ(value.members[1].first, "attempt");
    EXPECT_EQ(value.members[1].second.number, 3.0);
    const JsonValue* a = value.members[0].second.member("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->elements.size(), 2u);
    ASSERT_NE(a->elements[1].member("b"), nullptr);
    EXPECT_EQ(a->elements[1].member("b")->number, 2.0);

    // A document that is not an object keeps nothing.
    ASSERT_TRUE(parseJsonMembers(R"(["unit",1])", {"unit"}, value, error)) << error;
    EXPECT_EQ(value.type, JsonValue::Type::Array);
    EXPECT_TRUE(value.elements.empty());
}

}  // namespace
