// GNU-style command lines without getopt, which Windows does not have.
#include "text/command_line.h"

namespace {

// Compares the whole argument text, dashes included, so a rule's name must be written with its
// leading "--".
const OptionRule* findLong(const std::vector<OptionRule>& rules, const std::string& name) {
    for (const OptionRule& rule : rules) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

// A shortAlias of 0 means the rule has no short form, so it never matches.
const OptionRule* findShort(const std::vector<OptionRule>& rules, char alias) {
    for (const OptionRule& rule : rules) {
        if (rule.shortAlias != 0 && rule.shortAlias == alias) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                      CommandLine& line, std::string& error) {
    // Cleared first; after a failure, line keeps what was parsed before the bad argument.
    line = CommandLine{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // "--" ends option parsing: every later argument becomes an operand as written, even
            // "-x".
            line.operands.insert(line.operands.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            return true;
        }
        // A lone "-" and anything not starting with '-' is an operand, and operands may appear
        // between options.
        if (arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg[1] != '-') {
            // Only two-character forms match, so "-ab" and "-p5" are unknown; a short option is
            // stored under its rule's long name with no value.
            const OptionRule* rule = arg.size() == 2 ? findShort(rules, arg[1]) : nullptr;
            if (rule == nullptr) {
                error = "unknown option '" + arg + "'";
                return false;
            }
            line.options.push_back({rule->name, {}});
            continue;
        }
        // For "--port=5", name is "--port" and the value is "5"; with no '=', npos makes substr
        // keep the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRule* rule = findLong(rules, name);
        if (rule == nullptr) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (!rule->takesValue) {
            if (equals != std::string::npos) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            line.options.push_back({name, {}});
        } else if (equals != std::string::npos) {
            line.options.push_back({name, arg.substr(equals + 1)});
        } else if (i + 1 < args.size()) {
            // The next argument is the value even when it starts with '-', as getopt takes it.
            line.options.push_back({name, args[++i]});
        } else {
            error = "option '" + name + "' needs a value";
            return false;
        }
    }
    return true;
}
