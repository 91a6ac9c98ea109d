// Text the user typed, as it is stored in the reports: the UTF-8 typed, ill-formed bytes as
// U+FFFD, control characters escaped, counted in characters; and read back by the attempt
// numbering as it was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/production/report_fields.h"
#include "monitor/production/unit_serial.h"
#include "text/user_text.h"

namespace {

// The stored form of one replaced piece of input. utf8Length counts it as one character, so a
// row's character count is its replacements plus its well-formed characters.
const std::string kReplacement = "\xEF\xBF\xBD";

// Builds count copies of kReplacement; 0 gives an empty string. Used where four ill-formed bytes
// become four replacements.
std::string replacements(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += kReplacement;
    }
    return out;
}

// One typed string and what each function must make of it. json is written without the surrounding
// quotes, which the test adds, and stored is also what the round trip through readReportFields
// must give back.
struct Case {
    const char* name;
    std::string typed;
    std::string stored;  // validUtf8()
    std::size_t characters;
    std::string json;    // inside the quotes
    std::string markup;  // HTML and XML
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"Latin", "J\xC3\xBCrgen Wei\xC3\x9F", "J\xC3\xBCrgen Wei\xC3\x9F", 11,
         "J\xC3\xBCrgen Wei\xC3\x9F", "J\xC3\xBCrgen Wei\xC3\x9F"},
        {"CJK", "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8F\xB0", "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8F\xB0", 3,
         "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8F\xB0", "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8F\xB0"},
        {"emoji", "A\xF0\x9F\x9B\xA9", "A\xF0\x9F\x9B\xA9", 2, "A\xF0\x9F\x9B\xA9",
         "A\xF0\x9F\x9B\xA9"},
        {"lone continuation byte", "a\x80z", "a" + kReplacement + "z", 3, "a" + kReplacement + "z",
         "a" + kReplacement + "z"},
        {"lead byte at the end", "ab\xC3", "ab" + kReplacement, 3, "ab" + kReplacement,
         "ab" + kReplacement},
        {"overlong slash", "\xC0\xAF", kReplacement + kReplacement, 2, kReplacement + kReplacement,
         kReplacement + kReplacement},
        {"surrogate", "\xED\xA0\x80!", kReplacement + kReplacement + kReplacement + "!", 4,
         kReplacement + kReplacement + kReplacement + "!",
         kReplacement + kReplacement + kReplacement + "!"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacements(4), 4, replacements(4),
         replacements(4)},
        {"cut short before ASCII", "\xE6\xB5x", kReplacement + "x", 2, kReplacement + "x",
         kReplacement + "x"},
        {"controls", std::string("a\tb\x01\x7F\xC2\x85", 7), std::string("a\tb\x01\x7F\xC2\x85", 7),
         6, "a\\u0009b\\u0001\\u007f\\u0085", "a\\u0009b\\u0001\\u007f\\u0085"},
        {"markup", "<O'Neil & \"B\">\\", "<O'Neil & \"B\">\\", 15, "<O'Neil & \\\"B\\\">\\\\",
         "&lt;O&#39;Neil &amp; &quot;B&quot;&gt;\\"},
        {"XML's non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBE\xEF\xBF\xBF", 2,
         "\xEF\xBF\xBE\xEF\xBF\xBF", kReplacement + kReplacement},
    };
    return table;
}

TEST(UserText, StoredCountedAndEscapedAsTyped) {
    for (const Case& entry : cases()) {
        // Labels each failure with the row's name, since one test walks the whole table.
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(validUtf8(entry.typed), entry.stored);
        EXPECT_EQ(utf8Length(entry.typed), entry.characters);
        // userJsonString includes the quotes, so the expected value wraps json in them.
        EXPECT_EQ(userJsonString(entry.typed), "\"" + entry.json + "\"");
        EXPECT_EQ(userMarkupText(entry.typed), entry.markup);
        // The attempt numbering reads the unit back as it was stored.
        ReportFields fields;
        // ASSERT inside the loop ends the whole test on a parse failure, skipping the remaining
        // rows.
        ASSERT_TRUE(readReportFields("{\"unit\":" + userJsonString(entry.typed) + "}", fields));
        EXPECT_EQ(fields.unit, entry.stored);
    }
}

TEST(UserText, EscapesOfEveryWriterReadBackAsTheCharacter) {
    const std::vector<std::pair<std::string, std::string>> escaped = {
        {"J\\u00fcrgen", "J\xC3\xBCrgen"},
        {"\\u6d4b", "\xE6\xB5\x8B"},
        {"\\ud83d\\udee9", "\xF0\x9F\x9B\xA9"},  // a surrogate pair
        {"\\ud83dx", kReplacement + "x"},        // a lone high surrogate
        {"\\udee9", kReplacement},               // a lone low surrogate
        {"\\ud83d\\u0041", kReplacement + "A"},  // a high one not followed by a low one
        {"raw \xC3\xBC", "raw \xC3\xBC"},
    };
    for (const auto& [json, unit] : escaped) {
        SCOPED_TRACE(json);
        ReportFields fields;
        // The attempt field after the unit checks that parsing resumes correctly after each
        // escape, lone surrogates included. attempt compares against 2.0, so it is read as a
        // floating value.
        ASSERT_TRUE(readReportFields("{\"unit\":\"" + json + "\",\"attempt\":2}", fields));
        EXPECT_EQ(fields.unit, unit);
        EXPECT_EQ(fields.attempt, 2.0);
    }
    ReportFields fields;
    // A bad hex digit in an escape makes the whole read fail rather than being replaced.
    EXPECT_FALSE(readReportFields("{\"unit\":\"\\ud83d\\u00G1\"}", fields));
}

TEST(UserText, TheSerialLimitCountsCharacters) {
    const std::string twoByte = "\xC3\xBC";  // ü
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) {
        sixtyFour += twoByte;
    }
    std::string unit;
    std::string error;
    // 64 two-byte characters are 128 bytes and are accepted, so the limit counts characters. The
    // surrounding spaces are trimmed off.
    ASSERT_TRUE(checkUnitSerial(" " + sixtyFour + " ", unit, error)) << error;
    EXPECT_EQ(unit, sixtyFour);
    EXPECT_FALSE(checkUnitSerial(sixtyFour + "x", unit, error));
    // The next check searches for 40 bytes, which are 20 whole two-byte characters, quoted and
    // followed by "...".
    EXPECT_NE(error.find("longer than 64 characters"), std::string::npos) << error;
    // The error quotes whole characters, never half of one.
    EXPECT_NE(error.find("\"" + sixtyFour.substr(0, 40) + "\"..."), std::string::npos) << error;
    // An ill-formed byte does not reject the serial; it is stored replaced. This differs from the
    // control character below, which is rejected even though it is well-formed UTF-8.
    ASSERT_TRUE(checkUnitSerial("ZR8-\xFF", unit, error));
    EXPECT_EQ(unit, "ZR8-" + kReplacement);
    EXPECT_FALSE(checkUnitSerial("ZR8\xC2\x85", unit, error));  // a C1 control character
}

}  // namespace
