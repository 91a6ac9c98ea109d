// Scenario files and the built-in demo.
#include "tools/panel-sim/scenario.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "text/text_escape.h"
#include "tools/panel-sim/frame_reader.h"

namespace panelsim {

namespace {

// At most seven digits, so the total cannot overflow before the inclusive kMaxRecordDelayMs check.
// Only plain digits are accepted.
bool parseDelay(const std::string& token, std::uint32_t& delay) {
    if (token.empty() || token.size() > 7) {
        return false;
    }
    std::uint32_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > kMaxRecordDelayMs) {
        return false;
    }
    delay = value;
    return true;
}

// One or two hex digits: "F" gives 0x0F and "FF" gives 255, while "0x12" and "100" fail.
bool parseHexByte(const std::string& token, std::uint8_t& byte) {
    if (token.empty() || token.size() > 2) {
        return false;
    }
    int value = 0;
    for (char c : token) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + digit;
    }
    byte = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

// scenario is reset first. lineNumber counts every line, blank and comment ones included, so both
// errors and ScenarioRecord::line point at the real line of the input.
bool parseScenario(std::istream& in, const std::string& name, Scenario& scenario,
                   std::string& error) {
    scenario = Scenario{};
    scenario.name = name;
    std::string text;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, text)) {
        ++lineNumber;
        // The comment is cut before tokenizing: "20 12 # x" yields the single byte 0x12, and a
        // line starting with '#' becomes blank.
        const std::size_t comment = text.find('#');
        if (comment != std::string::npos) {
            text.erase(comment);
        }
        for (char& c : text) {
            if (c == '\t' || c == '\r') {
                c = ' ';
            }
        }
        std::istringstream fields(text);
        std::string token;
        // A line with no token after comment removal is skipped and adds no record.
        if (!(fields >> token)) {
            continue;
        }
        ScenarioRecord record;
        record.line = lineNumber;
        // The first token is always the delay: "20 12 80 D5" gives delayMs 20 and bytes 12 80 D5,
        // and "500" alone is a 500 ms wait with no bytes.
        if (!parseDelay(token, record.delayMs)) {
            return fail("'" + token + "' is not a delay in milliseconds (0.." +
                        std::to_string(kMaxRecordDelayMs) + ")");
        }
        while (fields >> token) {
            std::uint8_t byte = 0;
            if (!parseHexByte(token, byte)) {
                return fail("'" + token + "' is not a hex byte (00..FF)");
            }
            record.bytes.push_back(byte);
        }
        scenario.records.push_back(std::move(record));
    }
    // A normal end of input sets only eof/fail. bad() marks a real read error.
    if (in.bad()) {
        return fail(std::string("read error: ") + std::strerror(errno));
    }
    return true;
}

// A directory is rejected through stat first, since opening one as an ifstream can succeed.
bool loadScenarioFile(const std::string& path, Scenario& scenario, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = path + ": is a directory";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    return parseScenario(in, path, scenario, error);
}

// The notes follow '#', so parseScenario reads this output back as the same delays and bytes.
void writeScenario(std::ostream& out, const Scenario& scenario) {
    out << "# zr8-panel-sim scenario: " << scenario.name << "\n"
        << "# <delay-ms> <hex bytes...>\n";
    for (const ScenarioRecord& record : scenario.records) {
        out << record.delayMs;
        if (!record.bytes.empty()) {
            out << ' ' << hexBytes(record.bytes.data(), record.bytes.size());
        }
        if (!record.note.empty()) {
            out << "  # " << record.note;
        }
        out << '\n';
    }
}

}  // namespace panelsim
