// Builds one JSON document or line in a string, member by member. The writer places the commas
// and the escaping; line breaks go only where the caller asks for them, so that a report keeps
// one module, item or answer per line and an event stays on one line.
#pragma once

#include <string>
#include <vector>

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the member whose value comes next. Names are ours: plain ASCII, no escaping.
    JsonWriter& key(const char* name);

    // Text from the panel or the tool (single bytes): jsonString(), plain ASCII whatever arrived.
    JsonWriter& text(const std::string& value);
    // Text a user typed (UTF-8): userJsonString(), kept as typed.
    JsonWriter& userText(const std::string& value);
    JsonWriter& integer(long long value);
    JsonWriter& unsignedInteger(unsigned long long value);
    // printf's "%.*f": the event lines' times and rates.
    JsonWriter& fixed(double value, int decimals);
    // A number already written out (fixedDecimal() for the report's times).
    JsonWriter& number(const std::string& numberText);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // A line break before the next member or element, after its comma.
    JsonWriter& breakLine();

    const std::string& str() const { return out_; }

  private:
    void startValue();

    std::string out_;
    std::vector<bool> filled_;  // per open object or array: something was written into it
    bool afterKey_ = false;
    bool lineBreak_ = false;
};
