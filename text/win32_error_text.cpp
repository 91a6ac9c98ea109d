/*
 * Turns a Windows error code into its system message, or "system error N" when there is none, with
 * trailing line breaks, spaces and full stops cut off so that callers can set it inside their own
 * sentence.
 */
#include "text/win32_error_text.h"

#include <windows.h>

std::string win32ErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                       : "system error " + std::to_string(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER has the system allocate text, which is freed with LocalFree
    // once it has been copied into reason.
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}
