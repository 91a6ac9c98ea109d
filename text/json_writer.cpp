/*
 * Builds JSON text by appending to out_, with the stack filled_ holding one flag per open object
 * or array. Each key and each value first calls startValue(), which writes the comma when its
 * container already holds something and then a line break if breakLine() asked for one. A key sets
 * afterKey_ so that the value after it adds no second comma. Begin and end calls must pair up, and
 * each key must be followed by one value, or the text is not valid JSON.
 */
#include "text/json_writer.h"

#include <cstdio>

#include "text/text_escape.h"
#include "text/user_text.h"

// Example: beginObject, key("a"), integer(1), key("b"). The first key finds its flag false and
// writes no comma, the value after it returns at once, and the second key finds the flag true and
// writes ",", giving {"a":1,"b":. The comma comes before the line break, so a new line starts with
// its member.
void JsonWriter::startValue() {
    if (afterKey_) {
        afterKey_ = false;  // the key already placed the comma
        return;
    }
    if (!filled_.empty()) {
        if (filled_.back()) {
            out_ += ',';
        }
        filled_.back() = true;
    }
    if (lineBreak_) {
        out_ += '\n';
        lineBreak_ = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    startValue();
    out_ += '{';
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    if (!filled_.empty()) {
        filled_.pop_back();
    }
    // A break that was asked for but not used before the container closes is dropped, so it does
    // not land after the closing brace.
    lineBreak_ = false;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    startValue();
    out_ += '[';
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    if (!filled_.empty()) {
        filled_.pop_back();
    }
    lineBreak_ = false;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name) {
    startValue();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::text(const std::string& value) {
    startValue();
    out_ += jsonString(value);
    return *this;
}

JsonWriter& JsonWriter::userText(const std::string& value) {
    startValue();
    out_ += userJsonString(value);
    return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
    startValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::unsignedInteger(unsigned long long value) {
    startValue();
    out_ += std::to_string(value);
    return *this;
}

// snprintf returns the length it needed, so a result that reaches the buffer size means the text
// was cut; the buffer then grows to length + 1 and is written again. For example, 1e100 with 2
// decimals needs 104 characters. A negative result writes an empty number.
JsonWriter& JsonWriter::fixed(double value, int decimals) {
    // A time or rate fits in 64 characters; the buffer grows for any value that does not.
    std::vector<char> text(64);
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    if (length >= static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    }
    return number(length > 0 ? text.data() : "");
}

JsonWriter& JsonWriter::number(const std::string& numberText) {
    startValue();
    out_ += numberText;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    return number(value ? "true" : "false");
}

JsonWriter& JsonWriter::null() {
    return number("null");
}

JsonWriter& JsonWriter::breakLine() {
    lineBreak_ = true;
    return *this;
}
