/*
 * Formats numbers for the markup with std::to_chars, which ignores the locale, so the decimal
 * point is always '.'. Infinite and NaN values print as 0, while percentText gives a dash for
 * them. shareOf guards against a zero whole. shortMarkupText counts UTF-8 characters rather than
 * bytes.
 */
#include "results/dashboard/svg_text.h"

#include <charconv>
#include <cmath>

#include "text/user_text.h"

std::string fixedNumber(double value, int decimals) {
    if (!std::isfinite(value)) {
        value = 0;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A value too long for the 64-character buffer in fixed form makes to_chars report an error,
    // and the result is then "0".
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : "0";
}

std::string exactNumber(double value) {
    if (!std::isfinite(value)) {
        value = 0;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : "0";
}

std::string percentText(double share) {
    if (!std::isfinite(share)) {
        return "\u2013";
    }
    return fixedNumber(share * 100, 1) + "\u00a0%";
}

double shareOf(int parts, int whole) {
    return whole > 0 ? static_cast<double>(parts) / whole : 0;
}

std::string shortMarkupText(const std::string& text, std::size_t characters) {
    if (utf8Length(text) <= characters || characters == 0) {
        return userMarkupText(text);
    }
    // With a limit of 26, a 30-character name becomes its first 25 characters plus the ellipsis,
    // 26 in all. A limit of 0 never shortens.
    return userMarkupText(utf8Prefix(text, characters - 1)) + "\u2026";
}
