// Fuzz target for the ports file's text: any text maps each of COM1..COM8 to a device path or
// hides it, never more. A path that comes from the file is a NUL-terminated string that fits its
// slot, has no blanks at either end and no line break, and stands in the text as it was written.
// Applying the text whole, line by line, or twice gives the same map ("a later line wins"), and a
// well-formed line added at the end always decides its port.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "link/posix/port_map.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool sameMap(const PortMap& a, const PortMap& b) {
    for (int port = kFirstComPort; port <= kLastComPort; ++port) {
        const char* x = a.path(port);
        const char* y = b.path(port);
        if ((x == nullptr) != (y == nullptr) || (x != nullptr && std::strcmp(x, y) != 0)) {
            return false;
        }
    }
    return true;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PortMap defaults;
    PortMap map;
    map.applyFileText(text);

    check(map.path(kFirstComPort - 1) == nullptr && map.path(kLastComPort + 1) == nullptr);
    for (int port = kFirstComPort; port <= kLastComPort; ++port) {
        const char* path = map.path(port);
        if (path == nullptr) {
            continue;
        }
        const std::size_t length = ::strnlen(path, kPortPathSize);
        check(length > 0 && length < kPortPathSize);
        const std::string_view device(path, length);
        if (defaults.path(port) != nullptr && device == defaults.path(port)) {
            continue;  // untouched, or set to its default
        }
        check(!blank(device.front()) && !blank(device.back()));
        check(device.find('\n') == std::string_view::npos);
        check(text.find(device) != std::string_view::npos);
    }

    PortMap byLine;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        byLine.applyFileText(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    check(sameMap(map, byLine));

    PortMap twice = map;
    twice.applyFileText(text);
    check(sameMap(map, twice));

    // One more line, "COM<n>=/dev/fuzz<k>" or "com<n>=" to hide it, decides port n.
    const int port = size == 0 ? 1 : 1 + data[0] % kLastComPort;
    const bool hide = size > 1 && (data[1] & 1) != 0;
    const std::string device = "/dev/fuzz" + std::to_string(size);
    const std::string line = (hide ? "com" : " COM") + std::to_string(port) + " = " +
                             (hide ? std::string() : device) + "\t\r";
    PortMap added = map;
    added.applyFileText(std::string(text) + "\n" + line);
    if (hide) {
        check(added.path(port) == nullptr);
    } else {
        check(added.path(port) != nullptr && device == added.path(port));
    }
    for (int other = kFirstComPort; other <= kLastComPort; ++other) {
        if (other != port) {
            const char* a = added.path(other);
            const char* b = map.path(other);
            check((a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0));
        }
    }
    return 0;
}
