// A recursive-descent JSON reader with a depth and a size limit, refusing anything RFC 8259
// does not allow (trailing commas, leading zeros, bare control characters in strings, a name
// given twice, a number no double holds).
#include "text/json_value.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "text/text_escape.h"
#include "text/user_text.h"

// Scans the members in written order and returns the first with that name. A parsed object never
// holds a name twice, so for it the first match is the only one.
const JsonValue* JsonValue::member(const std::string& name) const {
    if (type != Type::Object) {
        return nullptr;
    }
    for (const auto& entry : members) {
        if (entry.first == name) {
            return &entry.second;
        }
    }
    return nullptr;
}

namespace {

// Makes one pass over text_, with at_ as the cursor. parse() looks at the first byte and hands off
// to object(), array(), string(), word() or number(). Each of these moves at_ past what it read,
// and on failure stores a reason in why_ and returns false, which unwinds every level. A null
// JsonValue* means the value is read and checked but not kept.
class Parser {
  public:
    // keep == nullptr keeps the whole document; otherwise only those members of the top-level
    // object are kept and every other value is read only to be checked.
    Parser(const std::string& text, const std::vector<std::string>* keep)
        : text_(text), keep_(keep) {}

    // The size is checked before any byte is read, and the error gives the limit in whole MiB (8).
    // Blanks are allowed before and after the value, but anything else after it, as in "{} {}",
    // fails at the byte where the second value begins.
    bool document(JsonValue& value, std::string& error) {
        if (text_.size() > kJsonSizeLimit) {
            error = "larger than " + std::to_string(kJsonSizeLimit / (1024 * 1024)) + " MiB";
            return false;
        }
        blanks();
        if (!parse(&value, 0)) {
            // at_ is the 0-based offset where reading stopped, which is where the fault was found.
            error = "at byte " + std::to_string(at_) + ": " + why_;
            return false;
        }
        blanks();
        if (at_ != text_.size()) {
            error = "at byte " + std::to_string(at_) + ": text after the JSON value";
            return false;
        }
        return true;
    }

  private:
    // Lets each check record its reason and fail in one return statement; why_ keeps only the
    // pointer, so it must be a string literal.
    bool failed(const char* why) {
        why_ = why;
        return false;
    }
    // These are the bytes a string can take in one run: anything but the quote, the backslash and
    // a C0 control. Bytes 0x80 and above pass here and are checked as UTF-8 once the string is
    // closed.
    static bool plainByte(char byte) {
        return byte != '"' && byte != '\\' && static_cast<unsigned char>(byte) >= 0x20;
    }
    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    // Only JSON's four whitespace bytes are skipped. A form feed is not, and falls to number(),
    // which fails with "not a JSON value".
    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    // Matches the literal byte for byte. "tru" at the end of the text or "nul1" fails here, with
    // at_ left at the word's first byte.
    bool word(const char* literal) {
        std::size_t i = 0;
        for (; literal[i] != '\0'; ++i) {
            if (at_ + i >= text_.size() || text_[at_ + i] != literal[i]) {
                return failed("not a JSON value");
            }
        }
        at_ += i;
        return true;
    }

    // value == nullptr: the value is checked, not kept.
    bool parse(JsonValue* value, int depth) {
        // Depth 0 is the document's own value, so values down to depth 16 are read and one at
        // depth 17 is refused; this bounds the recursion through object() and array().
        if (depth > kJsonDepthLimit) {
            return failed("nested too deep");
        }
        // Every value is counted, kept or skipped, so parseJsonMembers is bounded the same way as
        // parseJson.
        if (++values_ > kJsonValueLimit) {
            return failed("more than 250000 values");
        }
        if (at_ >= text_.size()) {
            return failed("the text ends where a value should be");
        }
        // A scalar read for a null value still needs somewhere to land; ignored takes it and is
        // dropped on return.
        JsonValue ignored;
        JsonValue& out = value != nullptr ? *value : ignored;
        const char c = text_[at_];
        // Containers get the pointer itself, not out, so a skipped container keeps nothing below
        // it.
        if (c == '{') {
            return object(value, depth);
        }
        if (c == '[') {
            return array(value, depth);
        }
        if (c == '"') {
            out.type = JsonValue::Type::String;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.type = JsonValue::Type::Bool;
            out.boolean = c == 't';
            return word(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.type = JsonValue::Type::Null;
            return word("null");
        }
        // Anything that does not start a container, a string or a literal falls to number(), which
        // refuses a first byte that is not '-' or a digit.
        return number(out);
    }

    // Only the names of the top-level object (depth 0) are filtered by keep; deeper members reach
    // here only when their parent is being kept.
    bool kept(const std::string& name, int depth) const {
        // Below the top level only a kept member's own values are read with a place to go.
        return keep_ == nullptr || depth > 0 ||
               std::find(keep_->begin(), keep_->end(), name) != keep_->end();
    }

    // At most this many names are compared by linear scan per object; the seventeenth distinct
    // name moves them all into a set.
    static constexpr std::size_t kScannedNames = 16;

    // Returns false for a name already seen. Example: with 16 names in few and a new 17th, all 17
    // go into many and few is emptied. From then on many is not empty, so each later name is
    // checked by set insertion alone.
    static bool newName(const std::string& name, std::vector<std::string>& few,
                        std::set<std::string>& many) {
        if (!many.empty()) {
            return many.insert(name).second;
        }
        if (std::find(few.begin(), few.end(), name) != few.end()) {
            return false;
        }
        if (few.size() < kScannedNames) {
            few.push_back(name);
        } else {
            many.insert(few.begin(), few.end());
            many.insert(name);
            few.clear();
        }
        return true;
    }

    bool object(JsonValue* value, int depth) {
        if (value != nullptr) {
            value->type = JsonValue::Type::Object;
        }
        ++at_;
        blanks();
        // "{}" is accepted here. {"a":1,} fails later, because after the comma the loop requires a
        // quoted name.
        if (peek('}')) {
            ++at_;
            return true;
        }
        // Every name, kept or not, so that a name given twice refuses the document in either
        // mode: a report's objects hold a few names, scanned; a larger object's go into a set,
        // so that no object costs a scan of all its names for each new one.
        std::vector<std::string> few;
        std::set<std::string> many;
        for (;;) {
            blanks();
            std::string name;
            if (!peek('"')) {
                return failed("a member's name must be a string");
            }
            if (!string(name)) {
                return false;
            }
            // This must come before the member is added below, since that moves name into the
            // tree.
            if (!newName(name, few, many)) {
                return failed("a member's name is given twice");
            }
            blanks();
            if (!peek(':')) {
                return failed("':' missing after a member's name");
            }
            ++at_;
            blanks();
            JsonValue* member = nullptr;
            // The member pointer is used only while its own value is parsed, before the next
            // emplace_back on value->members can move that vector's elements.
            if (value != nullptr && kept(name, depth)) {
                value->members.emplace_back(std::move(name), JsonValue());
                member = &value->members.back().second;
            }
            // A skipped member's nested values still pass through depth + 1, so they count toward
            // the depth limit just as kept ones do.
            if (!parse(member, depth + 1)) {
                return false;
            }
            blanks();
            if (peek(',')) {
                ++at_;
                continue;
            }
            if (peek('}')) {
                ++at_;
                return true;
            }
            return failed("',' or '}' missing in an object");
        }
    }

    bool array(JsonValue* value, int depth) {
        if (value != nullptr) {
            value->type = JsonValue::Type::Array;
        }
        // The elements of an array below a kept member are kept too; of a skipped one, not.
        const bool keepElements = value != nullptr && (keep_ == nullptr || depth > 0);
        // Example: with keep given, a top-level array (depth 0) is checked but left empty in
        // value, while an array inside a kept member (depth 1 or more) keeps its elements.
        ++at_;
        blanks();
        if (peek(']')) {
            ++at_;
            return true;
        }
        for (;;) {
            blanks();
            JsonValue* element = nullptr;
            if (keepElements) {
                // The same pointer rule as for object members applies: element is used only until
                // the next emplace_back.
                value->elements.emplace_back();
                element = &value->elements.back();
            }
            if (!parse(element, depth + 1)) {
                return false;
            }
            blanks();
            if (peek(',')) {
                ++at_;
                continue;
            }
            if (peek(']')) {
                ++at_;
                return true;
            }
            return failed("',' or ']' missing in an array");
        }
    }

    // Reports whether at least one digit was passed, leaving at_ after the last one.
    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }

    bool number(JsonValue& value) {
        const std::size_t start = at_;
        if (peek('-')) {
            ++at_;
        }
        // A leading '0' takes no further integer digits, so "012" reads as 0. The '1' then fails
        // either as text after the value or as a missing ',' in a container.
        if (peek('0')) {
            ++at_;
        } else if (!digits()) {
            return failed("not a JSON value");
        }
        if (peek('.')) {
            ++at_;
            if (!digits()) {
                return failed("a number's fraction has no digits");
            }
        }
        if (peek('e') || peek('E')) {
            ++at_;
            if (peek('+') || peek('-')) {
                ++at_;
            }
            if (!digits()) {
                return failed("a number's exponent has no digits");
            }
        }
        // from_chars, unlike strtod, does not read the decimal point from the C locale.
        double number = 0.0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        // The span was already checked against JSON's grammar, so from_chars sees only that text.
        // "1e400" gives result_out_of_range and fails here, and the ptr check refuses a span that
        // from_chars stops short of.
        const std::from_chars_result read = std::from_chars(first, last, number);
        if (read.ec == std::errc::result_out_of_range) {
            return failed("a number is beyond what a double holds");
        }
        if (read.ec != std::errc() || read.ptr != last) {
            return failed("not a JSON value");
        }
        // text keeps the literal as written ("1.50" stays "1.50") beside its double.
        value.type = JsonValue::Type::Number;
        value.text.assign(first, last);
        value.number = number;
        return true;
    }

    // Reads exactly four hex digits, high nibble first, so "00e9" gives 0xE9; at_ moves past each
    // digit read.
    bool hex4(unsigned& code) {
        if (at_ + 4 > text_.size()) {
            return failed("a \\u escape is cut short");
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(text_[at_++]);
            if (digit < 0) {
                return failed("a \\u escape holds a character that is not a hex digit");
            }
            code = code << 4 | static_cast<unsigned>(digit);
        }
        return true;
    }

    bool string(std::string& out) {
        ++at_;  // the opening quote
        // raw holds the decoded bytes until the closing quote; only then is it checked as UTF-8
        // into out.
        std::string raw;
        for (;;) {
            if (at_ >= text_.size()) {
                return failed("a string is not closed");
            }
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                break;
            }
            // A raw byte below 0x20, such as a tab or a newline, must be written as an escape in
            // JSON.
            if (c < 0x20) {
                return failed("a control character stands unescaped in a string");
            }
            if (c != '\\') {
                // The plain bytes up to the next quote, escape or control character at once.
                std::size_t end = at_ + 1;
                while (end < text_.size() && plainByte(text_[end])) {
                    ++end;
                }
                raw.append(text_, at_, end - at_);
                at_ = end;
                continue;
            }
            ++at_;
            if (at_ >= text_.size()) {
                return failed("a string is not closed");
            }
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    raw += escape;
                    break;
                case 'b':
                    raw += '\b';
                    break;
                case 'f':
                    raw += '\f';
                    break;
                case 'n':
                    raw += '\n';
                    break;
                case 'r':
                    raw += '\r';
                    break;
                case 't':
                    raw += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!hex4(code)) {
                        return false;
                    }
                    char32_t character = code;
                    if (code >= 0xD800 && code <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
                        const std::size_t back = at_;
                        at_ += 2;
                        unsigned low = 0;
                        if (!hex4(low)) {
                            return false;
                        }
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            character = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            at_ = back;  // a lone high surrogate; the next escape stands alone
                        }
                    }
                    if (character == 0 || (character >= 0xD800 && character <= 0xDFFF)) {
                        character = 0xFFFD;
                    }
                    appendUtf8(raw, character);
                    break;
                }
                default:
                    // Any other escaped character, such as \x or \', is refused.
                    return failed("an unknown escape in a string");
            }
        }
        // Raw bytes that are not well-formed UTF-8 become U+FFFD, like the monitor's own text.
        // ASCII is well-formed as it stands (most strings of a report are).
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char byte) {
            return static_cast<unsigned char>(byte) < 0x80;
        });
        out = ascii ? std::move(raw) : validUtf8(raw);
        return true;
    }

    // This is a reference, so the Parser must not outlive the string it reads; parseJson and
    // parseJsonMembers use it only as a temporary.
    const std::string& text_;
    const std::vector<std::string>* keep_;
    // at_ is the offset of the next unread byte; values_ counts the values begun so far.
    std::size_t at_ = 0;
    std::size_t values_ = 0;
    const char* why_ = "";
};

}  // namespace

bool parseJson(const std::string& text, JsonValue& value, std::string& error) {
    // Resetting first means nothing from an earlier use of value survives into the result.
    value = JsonValue();
    return Parser(text, nullptr).document(value, error);
}

bool parseJsonMembers(const std::string& text, const std::vector<std::string>& keep,
                      JsonValue& value, std::string& error) {
    value = JsonValue();
    // keep is held by pointer for the Parser's lifetime, which ends with this statement.
    return Parser(text, &keep).document(value, error);
}
