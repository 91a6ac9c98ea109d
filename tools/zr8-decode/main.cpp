// zr8-decode: runs a recorded mainboard byte stream (a capture file or raw bytes) through the
// panel decoder and prints what the test window would show, as one JSON object.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "protocol/stream_decoder.h"
#include "text/command_line.h"
#include "tools/zr8-decode/capture_link.h"
#include "tools/zr8-decode/decode_report.h"
#include "ui/identity_text.h"
#include "zr8_version.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Writes the help text to the given stream; main passes stdout because asking for help is a
// success and exits with status 0.
void printUsage(std::FILE* to) {
    std::fputs(
        "Usage: zr8-decode FILE\n"
        "       zr8-decode -            (read the stream from standard input)\n"
        "       zr8-decode --version\n"
        "       zr8-decode -- FILE      (a FILE whose name starts with -)\n"
        "\n"
        "Runs a recorded byte stream from a ZR8 panel mainboard through the tool's decoder,\n"
        "in reads of at most 100 bytes as the test window does, and prints the final state:\n"
        "\n"
        "  {\"slots\":[47 integers, -1 = not reported],\"trimCounter\":N,\"fullScale\":F,\n"
        "   \"mainboard\":\"Mainboard: read-out\",\"modules\":[\"Modules: list lines\"]}\n"
        "\n"
        "FILE is either a capture file (as zr8-monitor --capture writes it: it starts with\n"
        "ZR8CAP01, see docs/capture-format.md), whose chunks are decoded in the order and the\n"
        "pieces they arrived in, or raw bytes as they came from the mainboard.\n"
        "\n"
        "Any raw byte content is valid input; bytes that do not fit the protocol are dropped as\n"
        "the tool drops them. Exit status: 0 on success, 2 when the file cannot be read or is a\n"
        "damaged capture (the message names the byte offset).\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<OptionRule> rules = {{"--help", false, 'h'}, {"--version", false, 0}};
    CommandLine commandLine;
    std::string lineError;
    // argv[0], the program name, is left out of what is parsed, and a line that does not parse
    // ends with status 2 like any other unusable input.
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), rules, commandLine,
                          lineError)) {
        std::fprintf(stderr, "zr8-decode: %s (see --help)\n", lineError.c_str());
        return 2;
    }
    // --help is looked for before anything else, so it wins over --version wherever the two stand
    // on the line.
    for (const GivenOption& option : commandLine.options) {
        if (option.name == "--help") {
            printUsage(stdout);
            return 0;
        }
    }
    // Only --help and --version are in the rules, so any option still present after the scan above
    // is --version.
    if (!commandLine.options.empty()) {
        std::puts("zr8-decode " ZR8_VERSION);
        return 0;
    }
    if (commandLine.operands.size() != 1) {
        std::fputs("zr8-decode: expected one FILE (or - for standard input); see --help\n", stderr);
        return 2;
    }
    const char* path = commandLine.operands[0].c_str();
    // Only the exact operand - selects standard input; every other operand is opened as a file
    // path.
    const bool fromStdin = std::strcmp(path, "-") == 0;
#ifdef _WIN32
    if (fromStdin) {
        // Windows opens standard input in text mode, which would turn CR LF into LF and stop at
        // the first 0x1A byte.
        _setmode(_fileno(stdin), _O_BINARY);
    }
#endif
    // The file is opened in binary mode so that the recorded bytes reach the decoder unchanged.
    std::FILE* file = fromStdin ? stdin : std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "zr8-decode: cannot open %s: %s\n", path, std::strerror(errno));
        return 2;
    }

    // The decoder's results are read from its state: no window is needed.
    const std::string name = fromStdin ? "standard input" : path;
    // Each pollInput call advances the reading and decoding of the opened stream, and the loop
    // runs until captureLinkFinished reports the end of the stream or a damaged capture.
    openCaptureLink(file, name);
    while (!captureLinkFinished()) {
        pollInput();
    }
    // The error is taken before the file is closed, and standard input is never closed here
    // because this program did not open it.
    const std::string error = captureLinkError();
    if (!fromStdin) {
        std::fclose(file);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "zr8-decode: %s\n", error.c_str());
        return 2;
    }

    std::vector<std::string> modules;
    char line[kModuleListLineSize];
    // moduleListLine fills line with the index-th list line and returns 0 when there is none,
    // which ends the loop.
    for (int index = 0; moduleListLine(moduleRegistry(), index, line) != 0; ++index) {
        modules.emplace_back(line);
    }
    char mainboard[kMainboardTextSize];
    // The read-out is built by the same text function the window uses, so the JSON matches what
    // the test window would show.
    mainboardText(decoderState().mainboard, mainboard);
    const std::string json = decodeReportJson(mainboard, modules);
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    // A failed flush, such as a full disk or a closed pipe, may leave the JSON incomplete, so it
    // gives exit status 2.
    return std::fflush(stdout) == 0 ? 0 : 2;
}
