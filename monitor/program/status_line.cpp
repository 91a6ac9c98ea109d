// The terminal's status line.
#include "monitor/program/status_line.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
// The Windows runtime names these with an underscore; the macros let one body serve both
// platforms.
#define ZR8_ISATTY _isatty
#define ZR8_FILENO _fileno
#else
#include <unistd.h>
#define ZR8_ISATTY isatty
#define ZR8_FILENO fileno
#endif

bool StatusLine::isTerminal(std::FILE* out) {
    return out != nullptr && ZR8_ISATTY(ZR8_FILENO(out)) != 0;
}

bool StatusLine::mayRewrite(std::FILE* out) {
    const char* term = std::getenv("TERM");
    const char* noColor = std::getenv("NO_COLOR");
    const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
    // NO_COLOR set to an empty string does not count, so rewriting stays on.
    const bool plain = noColor != nullptr && noColor[0] != '\0';
    return isTerminal(out) && !dumb && !plain;
}

void StatusLine::show(const std::string& text) {
    if (!enabled_) {
        return;
    }
    // "\r" goes back to column 0, the text writes over the old one, and "\x1b[K" clears what was
    // left of a longer earlier text. The flush is needed because no newline follows.
    std::fputs("\r", out_);
    std::fputs(text.c_str(), out_);
    std::fputs("\x1b[K", out_);
    std::fflush(out_);
    shown_ = true;
}

void StatusLine::erase() {
    // Nothing shown, nothing to erase; this keeps plain printing free of stray codes.
    if (!enabled_ || !shown_) {
        return;
    }
    std::fputs("\r\x1b[K", out_);
    shown_ = false;
}
