// Qt: the Linux program's entry point.
#include "app/qt/qt_program.h"
#include "zr8_version.h"

#include <cstdio>
#include <cstring>

namespace {

// Answered before Qt starts, so that they work without a display: the package's man page is
// made from this text at build time.
const char kUsage[] =
    "Usage: zr8-test-tool [--help | --version]\n"
    "\n"
    "The bench test tool of the ORVAN ZR8 cockpit panels: finds the panel's mainboard on a COM\n"
    "port or an FTDI USB adapter, shows live every switch, selector, trim wheel and lever the\n"
    "panel modules report, lists the modules with their versions and drives the outputs.\n"
    "\n"
    "One copy runs per user: a second start brings the running window forward and exits.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Any other argument goes to Qt, which takes its own options such as -platform NAME.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zr8-test-tool " ZR8_VERSION);
        return 0;
    }
    return runQtProgram(argc, argv, {});
}
