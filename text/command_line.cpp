// GNU-style command lines without getopt, which Windows does not have.
#include "text/command_line.h"

namespace {

const OptionSpec* findLong(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs) {
        if (name == spec.name) {
            return &spec;
        }
    }
    return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& specs, char alias) {
    for (const OptionSpec& spec : specs) {
        if (spec.shortAlias != 0 && spec.shortAlias == alias) {
            return &spec;
        }
    }
    return nullptr;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      CommandLine& line, std::string& error) {
    line = CommandLine{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            line.operands.insert(line.operands.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            return true;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg[1] != '-') {
            const OptionSpec* spec = arg.size() == 2 ? findShort(specs, arg[1]) : nullptr;
            if (spec == nullptr) {
                error = "unknown option '" + arg + "'";
                return false;
            }
            line.options.push_back({spec->name, {}});
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = findLong(specs, name);
        if (spec == nullptr) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (!spec->takesValue) {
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
