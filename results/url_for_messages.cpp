#include "results/url_for_messages.h"

#include <cctype>
#include <cstddef>

#include "text/text_escape.h"

namespace {

// The names whose value is a secret: libpq's password and the client key's sslpassword.
bool secretKey(const std::string& key) {
    std::string lower;
    for (char c : key) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "password" || lower == "sslpassword";
}

// libpq decodes a parameter's name as well as its value, so "pass%77ord" is a password.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string uriWithoutPasswords(const std::string& url, std::size_t authority) {
    std::string shown = url;
    // libpq takes everything up to an '@' before the first '/' as user[:password]; a password
    // with a stray '@' is hidden up to the last one, which shows less rather than more.
    const std::size_t slash = shown.find('/', authority);
    const std::size_t at = shown.rfind('@', slash == std::string::npos ? shown.size() : slash);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = shown.find(':', authority);
        if (colon != std::string::npos && colon < at) {
            shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    const std::size_t query = shown.find('?', authority);
    if (query == std::string::npos) {
        return shown;
    }
    std::string out = shown.substr(0, query + 1);
    std::size_t start = query + 1;
    while (true) {
        const std::size_t end = shown.find('&', start);
        const std::string pair =
            shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos && secretKey(percentDecoded(pair.substr(0, equals)))) {
            out += pair.substr(0, equals + 1) + "***";
        } else {
            out += pair;
        }
        if (end == std::string::npos) {
            return out;
        }
        out += '&';
        start = end + 1;
    }
}

// libpq's key=value form: spaces around '=', a value quoted with '...' (\' and \\ inside) or
// running to the next space with backslash escapes.
std::string connectionStringWithoutPasswords(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSpace(text[i])) {
            out += text[i++];
            continue;
        }
        const std::size_t keyStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '=') {
            ++i;
        }
        const std::string key = text.substr(keyStart, i - keyStart);
        std::size_t equals = i;
        while (equals < text.size() && isSpace(text[equals])) {
            ++equals;
        }
        if (equals >= text.size() || text[equals] != '=') {
            out += text.substr(keyStart, i - keyStart);  // a bare word: not a setting
            continue;
        }
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && isSpace(text[valueStart])) {
            ++valueStart;
        }
        std::size_t valueEnd = valueStart;
        if (valueEnd < text.size() && text[valueEnd] == '\'') {
            ++valueEnd;
            while (valueEnd < text.size() && text[valueEnd] != '\'') {
                valueEnd += text[valueEnd] == '\\' ? 2 : 1;
            }
            ++valueEnd;  // the closing quote; an unclosed one runs to the end
        } else {
            while (valueEnd < text.size() && !isSpace(text[valueEnd])) {
                valueEnd += text[valueEnd] == '\\' ? 2 : 1;
            }
        }
        if (valueEnd > text.size()) {
            valueEnd = text.size();
        }
        out += text.substr(keyStart, valueStart - keyStart);
        out += secretKey(key) ? std::string("***") : text.substr(valueStart, valueEnd - valueStart);
        i = valueEnd;
    }
    return out;
}

}  // namespace

std::string urlForMessages(const std::string& url) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        const std::string prefix = scheme;
        if (url.compare(0, prefix.size(), prefix) == 0) {
            return uriWithoutPasswords(url, prefix.size());
        }
    }
    if (url.find('=') == std::string::npos) {
        return url;  // a file's path or sqlite:PATH: nothing to hide
    }
    return connectionStringWithoutPasswords(url);
}
