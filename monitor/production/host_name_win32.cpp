// The host name from GetComputerNameExW() (the DNS host name), as UTF-8.
#include <windows.h>

#include <string>

#include "monitor/production/host_name.h"

std::string hostName() {
    wchar_t name[256] = {};
    // length goes in as the buffer's size in characters and, on success, comes back as the name's
    // length without its terminator.
    DWORD length = sizeof name / sizeof name[0];
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length) || length == 0) {
        return "localhost";
    }
    // The first call, with no output buffer, returns the UTF-8 byte count. Passing length rather
    // than -1 keeps the terminator out of the result.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), nullptr, 0,
                                            nullptr, nullptr);
    if (bytes <= 0) {
        return "localhost";
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), &text[0], bytes, nullptr,
                          nullptr);
    return text;
}
