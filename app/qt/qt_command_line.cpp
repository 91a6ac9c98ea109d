// Qt: the Linux program's own options.
#include "app/qt/qt_command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "text/command_line.h"
#include "zr8_version.h"

namespace {

// Neither option takes a value; 'h' makes -h the short form of --help.
const std::vector<OptionRule>& rules() {
    static const std::vector<OptionRule> own = {{"--help", false, 'h'}, {"--version", false, 0}};
    return own;
}

}  // namespace

const char* qtProgramUsage() {
    return "Usage: zr8-test-tool [Qt options]\n"
           "\n"
           "The ZR8 bench test tool: finds the panel's mainboard on a COM port or an FTDI\n"
           "adapter and shows every switch, selector, trim and lever of its modules as it\n"
           "moves, and drives the panel's outputs.\n"
           "\n"
           "  --help       this text\n"
           "  --version    the version\n"
           "\n"
           "Qt's own options are passed to Qt, for example -platform NAME or -style NAME.\n"
           "No option of the program's own takes a value; -- ends the options. On Linux a COM\n"
           "port is the device the port map names (ZR8_COM5=/dev/ttyUSB0, see the ports file\n"
           "described in the documentation).\n"
           "\n"
           "Exit status: 0 when the program was quit, 2 for a bad command line.\n";
}

// Scans only up to "--", and the first match wins: "--version --help" prints the version, while
// "-- --help" finds nothing and returns -1. Other arguments are not looked at here.
int answerHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(qtProgramUsage(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("zr8-test-tool " ZR8_VERSION);
            return 0;
        }
    }
    return -1;
}

// By now Qt has removed its own options from argv, so a parse error, or any operand left over,
// ends the run with status 2. Only the first operand is named: "a b" reports 'a'. Returns -1 when
// nothing is left to refuse.
int refuseLeftoverArguments(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), rules(), line, error)) {
        std::fprintf(stderr, "zr8-test-tool: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (!line.operands.empty()) {
        std::fprintf(stderr, "zr8-test-tool: unexpected argument '%s' (see --help)\n",
                     line.operands.front().c_str());
        return 2;
    }
    return -1;
}
