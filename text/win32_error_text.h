// The system's words for a Win32 error code (GetLastError()), for one-line messages.
#pragma once

#include <string>

// FormatMessage's text without the closing full stop and line break; "system error N" when the
// system has none. code is a DWORD.
std::string win32ErrorText(unsigned long code);
