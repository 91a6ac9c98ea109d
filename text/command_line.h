// A program's command line as GNU tools read it: "--name value" and "--name=value" for an
// option that takes a value, "--name" alone for one that does not, a short alias such as "-h",
// "--" ending the options, and operands anywhere else ("-" alone is one: standard input).
// Long names are matched whole, never by abbreviation: a script that abbreviates today would
// change meaning when a longer option with the same start is added (--report, --report-dir).
#pragma once

#include <string>
#include <vector>

struct OptionRule {
    const char* name;  // "--speed"
    bool takesValue;   // "--speed 9600" and "--speed=9600"
    char shortAlias;   // 'h' for "-h" (no value), 0 for none
};

struct GivenOption {
    std::string name;   // the rule's long name, also when the short alias was given
    std::string value;  // empty for an option without value
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
};

// Reads args (argv[1..]) against rules. false with a one-line error naming the argument that
// is not an option of rules, lacks its value, or has a value it does not take.
bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                      CommandLine& line, std::string& error);
