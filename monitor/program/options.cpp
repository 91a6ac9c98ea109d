// Parsing zr8-monitor's command line.
#include "monitor/program/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Accepts only a string that strtod reads completely as a finite number above 0 and at most 1e7.
// For example, "2.5" gives 2.5, while "2s", "0", "-1", "inf", "1e8" and "" fail. On failure,
// seconds is left untouched.
bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // errno is reset so that only this strtod call can set it. An out-of-range value such as
    // "1e400" then fails through ERANGE.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0.0 ||
        value > 1e7) {
        return false;
    }
    seconds = value;
    return true;
}

}  // namespace

// A run with neither --send nor --output-test always watches. With either of them, it watches only
// if --raw, --json, --capture, --coverage or --duration is also given. For example, --send "trim
// off" alone gives false, and adding --json gives true.
bool MonitorOptions::watches() const {
    const bool outputsOnly = !sends.empty() || outputCheck;
    return !outputsOnly || raw || json || !capturePath.empty() || coverage || durationSeconds > 0.0;
}

bool parseMonitorOptions(const std::vector<std::string>& args, MonitorOptions& options,
                         std::string& error) {
    // Reset first, so a reused struct keeps nothing from an earlier parse.
    options = MonitorOptions{};
    // The rules marked true are exactly the options whose value is read as text below.
    std::vector<OptionRule> rules = {
        {"--help", false, 'h'},      {"--version", false, 0},  {"--list", false, 0},
        {"--raw", false, 0},         {"--json", false, 0},     {"--fast", false, 0},
        {"--output-test", false, 0}, {"--coverage", false, 0}, {"--speed", true, 0},
        {"--replay", true, 0},       {"--capture", true, 0},   {"--report", true, 0},
        {"--send", true, 0},         {"--timeout", true, 0},   {"--duration", true, 0},
    };
    // The production options are appended, so a single parse accepts both sets.
    const std::vector<OptionRule>& production = productionOptionSpecs();
    rules.insert(rules.end(), production.begin(), production.end());
    CommandLine line;
    if (!parseCommandLine(args, rules, line, error)) {
        return false;
    }
    bool timeoutGiven = false;
    for (const GivenOption& option : line.options) {
        const std::string& name = option.name;
        const std::string& text = option.value;
        // Each option is offered to the production side first. Below 0 means it failed and has
        // already set error; above 0 means it took the option; 0 falls through to the monitor's
        // own names.
        const int taken = takeProductionOption(option, options.production, error);
        if (taken < 0) {
            return false;
        }
        if (taken > 0) {
            continue;
        }
        if (name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--list") {
            options.list = true;
        } else if (name == "--raw") {
            options.raw = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--fast") {
            options.fast = true;
        } else if (name == "--output-test") {
            options.outputCheck = true;
        } else if (name == "--coverage") {
            options.coverage = true;
        } else if (name == "--speed") {
            // Only these exact strings pass; "38400.0" or " 9600" is refused.
            if (text != "9600" && text != "38400") {
                error = "--speed takes 9600 or 38400, not \"" + text + "\"";
                return false;
            }
            options.speed = text == "9600" ? 9600 : 38400;
        } else if (name == "--replay") {
            options.replayPath = text;
        } else if (name == "--capture") {
            options.capturePath = text;
        } else if (name == "--report") {
            options.reportPath = text;
        } else if (name == "--send") {
            // --send may be repeated, and the commands keep their order. For value options that
            // are not lists, the last one given wins.
            options.sends.push_back(text);
        } else if (name == "--timeout" || name == "--duration") {
            double& target = name == "--timeout" ? options.timeoutSeconds : options.durationSeconds;
            if (!parseSeconds(text, target)) {
                error = name + " takes a number of seconds above 0, not \"" + text + "\"";
                return false;
            }
            // Remembered so that --timeout without --coverage can be refused once every option has
            // been read.
            timeoutGiven = timeoutGiven || name == "--timeout";
        }
    }
    // At most one operand. A second one is refused even if it names the same connection.
    for (const std::string& operand : line.operands) {
        if (!options.connection.empty()) {
            error = "one connection only; \"" + operand + "\" is one too many";
            return false;
        }
        options.connection = operand;
    }
    // --help and --version skip every consistency check below, so "--help --fast" is accepted.
    if (options.help || options.version) {
        return true;
    }
    const bool replay = !options.replayPath.empty();
    // --list only refuses a connection or a replay. Other options given with it, such as --raw,
    // pass unchecked.
    if (options.list) {
        if (replay || !options.connection.empty()) {
            error = "--list takes no connection and no --replay";
            return false;
        }
        return true;
    }
    // Exactly one source is required: a named connection or a replay file.
    if (replay && !options.connection.empty()) {
        error = "give a connection or --replay FILE, not both";
        return false;
    }
    if (!replay && options.connection.empty()) {
        error = "no connection given: name a port or adapter (see --list) or --replay FILE";
        return false;
    }
    // Sending, the output test and capturing all act on a live port, which a replay does not open.
    if (replay && (!options.sends.empty() || options.outputCheck || !options.capturePath.empty())) {
        error = "--send, --output-test and --capture need a connection, not a replay";
        return false;
    }
    if (options.fast && !replay) {
        error = "--fast only applies to --replay";
        return false;
    }
    if (timeoutGiven && !options.coverage) {
        error = "--timeout only applies to --coverage";
        return false;
    }
    // The production checks get coverage and the report path, because their rules depend on both.
    return checkProductionOptions(options.production, options.coverage, options.reportPath, error);
}

// Documents the options accepted by the rules above, including the production ones. A change to
// either should be reflected here.
const char* monitorUsage() {
    return "Usage: zr8-monitor --list\n"
           "       zr8-monitor --version\n"
           "       zr8-monitor [options] CONNECTION\n"
           "       zr8-monitor [options] --replay FILE [--fast]\n"
           "\n"
           "Watches a ZR8 panel mainboard from a terminal: one line per change of a switch,\n"
           "selector, trim wheel or lever, per module that announces itself, and per new\n"
           "mainboard identification.\n"
           "\n"
           "CONNECTION is a row of --list: its label (\"COMM - COM3\" or just COM3, \"USB - "
           "name\")\n"
           "or its number.\n"
           "\n"
           "  --list            print the ports and adapters found, numbered, and exit\n"
           "  --speed N         9600 or 38400 (default) baud for a COM port; adapters run at "
           "38400\n"
           "  --raw             show each record's bytes in hex beside its event\n"
           "  --json            one JSON object a line instead of text\n"
           "  --capture FILE    also record every byte that arrives, with its time (see\n"
           "                    docs/capture-format.md); zr8-decode and --replay read it\n"
           "  --replay FILE     read a capture instead of a connection, at the pace it was taken\n"
           "  --fast            replay as fast as possible\n"
           "  --send TEXT       drive an output, e.g. \"trim on 12\", \"trim off\",\n"
           "                    \"gear nose=green left=red right=off dimmed\", \"hobbs on\";\n"
           "                    may be given more than once\n"
           "  --output-test     guided test of every output, each step confirmed with y or n\n"
           "  --coverage        end-of-line check: waits until every position of every switch,\n"
           "                    selector, trim and lever of the announced modules has been seen\n"
           "                    and the mainboard has identified itself; a PASS also needs a\n"
           "                    link that lost at most 1 % of its bytes; it sends nothing, and\n"
           "                    zr8-panel-sim plays its demo once the port has been open for 1 s\n"
           "  --timeout S       give up the coverage check after S seconds (exit status 1)\n"
           "  --report FILE     write a report as JSON to FILE and as HTML beside it\n"
           "  --duration S      stop watching after S seconds (default: until Ctrl+C)\n"
           "  --profile FILE    the expected panel: modules that must announce themselves (at a\n"
           "                    version or later) and that may (see docs/monitor.md)\n"
           "  --unit SERIAL     the unit under test, for the report and the JUnit file\n"
           "  --ask-unit        read the unit serial from standard input first (a barcode\n"
           "                    scanner types it as one line)\n"
           "  --operator NAME   who tests it\n"
           "  --station NAME    the test bench\n"
           "  --report-dir DIR  write UNIT-YYYYMMDD-HHMMSS.json and .html into DIR, numbering\n"
           "                    the attempt from the reports of the unit already there\n"
           "  --junit FILE      write the check's items as JUnit XML\n"
           "  --results URL     at the end, store the run's record in the results store: a\n"
           "                    file (SQLite) or postgresql://USER@HOST/DB (Linux only); when\n"
           "                    it cannot, the record waits in the spool (see docs/results.md)\n"
           "  --results-spool DIR  the spool without --report-dir (which is its own spool);\n"
           "                    default $XDG_STATE_HOME/zr8/spool or ~/.local/state/zr8/spool\n"
           "\n"
           "An option's value may also follow an equals sign (--report=FILE); -- ends the\n"
           "options, so that a connection named with a leading - can follow it.\n"
           "\n"
           "With --send or --output-test alone the program exits when the outputs are done; add\n"
           "--duration, --json, --raw, --capture or --coverage to watch the panel as well.\n"
           "\n"
           "Exit status: 0 done (coverage: PASS), 1 coverage incomplete at the timeout (or\n"
           "nothing received, an unhealthy link, no identification) or an output-test step\n"
           "answered n, 2 bad command line, connection or file.\n";
}
