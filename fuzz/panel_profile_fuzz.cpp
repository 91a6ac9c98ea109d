// Fuzz target for the panel profile's text parser: any text is either refused with one line
// naming the file and a line number, or gives a profile that keeps every rule of the format.
// A parsed profile written out again in the same format must parse to the same profile, so the
// parser never accepts something it would misread when the profile is saved and read back.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "monitor/profile/panel_profile.h"
#include "protocol/module_registry.h"
#include "text/user_text.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

const char* const kFileName = "fuzz.profile";

// "fuzz.profile:N: text" on one line, N a line number of the input (1 for an empty input).
bool namesFileAndLine(const std::string& error, const std::string& text) {
    const std::string prefix = std::string(kFileName) + ":";
    if (error.compare(0, prefix.size(), prefix) != 0 || error.find('\n') != std::string::npos) {
        return false;
    }
    std::size_t at = prefix.size();
    std::size_t line = 0;
    const std::size_t digitsStart = at;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9' && line < 1000000) {
        line = line * 10 + static_cast<std::size_t>(error[at] - '0');
        ++at;
    }
    if (at == digitsStart || error.compare(at, 2, ": ") != 0 || error.size() == at + 2) {
        return false;
    }
    std::size_t lines = 1;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return line >= 1 && line <= lines;
}

// The name is kept as the UTF-8 typed (ill-formed bytes as U+FFFD), its limit in characters.
bool plainName(const std::string& name) {
    if (validUtf8(name) != name || utf8Length(name) > kProfileLineLimit) {
        return false;
    }
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            return false;
        }
    }
    return name.empty() || (name.front() != ' ' && name.front() != '\t' && name.back() != ' ' &&
                            name.back() != '\t');
}

std::string written(const PanelProfile& profile) {
    std::string text;
    if (!profile.name.empty()) {
        text += "name " + profile.name + "\n";
    }
    for (const ProfileModule& module : profile.modules) {
        text += std::string(module.optional ? "optional " : "module ") +
                std::to_string(module.type) + " min-version " + std::to_string(module.minVersion) +
                "\n";
    }
    return text;
}

bool same(const PanelProfile& a, const PanelProfile& b) {
    if (a.name != b.name || a.modules.size() != b.modules.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.modules.size(); ++i) {
        const ProfileModule& x = a.modules[i];
        const ProfileModule& y = b.modules[i];
        if (x.type != y.type || x.minVersion != y.minVersion || x.optional != y.optional) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PanelProfile profile;
    profile.name = "left over from an earlier parse";
    profile.modules.push_back(ProfileModule{});
    std::string error;
    if (!parsePanelProfile(text, kFileName, profile, error)) {
        check(namesFileAndLine(error, text));
        return 0;
    }
    check(text.size() <= kProfileSizeLimit);
    check(!profile.modules.empty() && plainName(profile.name));
    std::set<int> types;
    for (const ProfileModule& module : profile.modules) {
        check(module.type >= 0 && module.type < kModuleTypeCount);
        check(module.minVersion >= 0 && module.minVersion <= 127);
        check(types.insert(module.type).second);
        check(profile.find(module.type) == &module);
    }
    check(profile.find(-1) == nullptr && profile.find(kModuleTypeCount) == nullptr);

    PanelProfile again;
    std::string againError;
    check(parsePanelProfile(written(profile), kFileName, again, againError));
    check(same(profile, again));
    return 0;
}
