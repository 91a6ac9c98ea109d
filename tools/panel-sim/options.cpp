// Command line of zr8-panel-sim.
#include "tools/panel-sim/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "text/command_line.h"
#include "tools/panel-sim/scenario.h"

namespace panelsim {

namespace {

// Accepts only plain decimal digits, so "+5", "-1", " 5" and "" all fail. It builds the number
// digit by digit: "42" gives 0*10+4 = 4, then 4*10+2 = 42. value is written only on success, so a
// failed parse leaves the caller's earlier value in place.
bool parseCount(const std::string& text, std::uint32_t limit, std::uint32_t& value) {
    // Nine digits at most keeps the running total at or below 999999999, which fits in a uint32,
    // so the loop cannot overflow before the limit check.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    std::uint32_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // The limit is inclusive: a number equal to limit is accepted, and one more than it is
    // rejected.
    if (result > limit) {
        return false;
    }
    value = result;
    return true;
}

// The whole text must be one finite number from 0.01 to 1000 inclusive: "2", "0.5" and "1000"
// pass, while "0", "1000.5", "2x" and "inf" fail.
bool parseSpeed(const std::string& text, double& speed) {
    if (text.empty()) {
        return false;
    }
    // strtod sets errno on a range error but never clears it, so it is reset here to keep a stale
    // value from failing a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Checking end rejects trailing characters such as "2 " or "2x". isfinite is needed because
    // strtod accepts "nan", and NaN fails both range comparisons and would slip through them.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.01 ||
        value > 1000.0) {
        return false;
    }
    speed = value;
    return true;
}

}  // namespace

// Returns a static literal, so the pointer stays valid for the whole run. The options it lists
// must match the rules table in parseOptions.
const char* usageText() {
    return R"(Usage: zr8-panel-sim [options]

A virtual ZR8 mainboard for the bench test tool. It announces its modules, sends a mainboard
number and identification, plays input reports and prints every frame the tool sends.

Endpoint (one of):
  (default)              create a pty; its slave path is the first line on standard output
  --link PATH            also make a symbolic link PATH to the pty's slave (an old symbolic
                         link there is replaced; the link is removed on exit)
  --device PATH          use a serial device instead (raw 8N1, exclusive)
  --baud 38400|9600      line speed for --device (default 38400)

What to play:
  --scenario FILE        play FILE instead of the built-in demo (format below). The demo
                         announces modules 16, 17, 18, 19, 24, 97, 98, 99 and 50, the
                         mainboard number 133 and identification 17A-3-5, then moves every
                         switch and selector through its positions, the rudder trim round
                         0..127, the elevator trim both ways, the six levers at all three
                         resolutions, TOGA and the gear module (about 8 s at speed 1)
  --print-scenario       write the scenario (the demo unless --scenario) in the file format
                         to standard output and exit
  --start-now            play at once (bytes sent before the tool opens its port are lost,
                         because the tool purges the port when it opens it)
  --start-on-frame       play only once the first good frame came, however long the pty is
                         held open first (a virtual machine's serial port holds it from
                         its boot)
  --start-after-ms N     play N ms after start
                         (default: play once the first good frame came from the tool, which
                         sends three frames right after opening its port, or once a program
                         has held the pty open for 1 s without a frame, as zr8-monitor
                         --coverage does; a scan's brief open starts nothing)
  --speed F              scale time: 2 plays twice as fast, 0.5 half as fast (0.01..1000)
  --loop                 play the scenario again and again until stopped

Stopping:
  --exit-on-hangup       exit (status 0) when the tool closes the port after it sent a frame
                         (or held the port until the scenario started); a brief open and
                         close before that (the tool's port scan) does not count. Without
                         it, the simulator waits for the tool to open the port again and,
                         unless told to start otherwise, plays again from the top.
                         With --device only the device going away is seen: then the
                         simulator exits with status 0 with this option, else with 1.
  SIGINT, SIGTERM, SIGHUP  exit with status 0 (the link is removed)

Other:
  --verbose              log each event on standard error
  --help                 this text
  --version              the version

An option's value may also follow an equals sign (--speed=2); -- ends the options.

Standard output, one line each, flushed at once:
  pty PATH | device PATH                       first line: the endpoint
  play NAME / end NAME                         the scenario starts from the top / has been sent
  frame <11 hex bytes> <meaning>               a good frame from the tool, for example
      frame 78 09 63 00 2F 20 02 03 01 00 B0 GearLights nose=GREEN left=RED right=OFF dimmed=1
      frame 78 09 18 00 18 59 01 FF 00 00 96 TrimIndicator on=1 position=255
      frame 78 09 61 00 37 02 00 00 00 01 23 HobbsMeter on=1
  bad-frame <hex bytes> <reason>               wrong header or closing checksum, a module or
                                               command we do not drive, or a frame cut short
  stray <hex bytes>                            bytes that belong to no frame
  hangup                                       the tool closed the port after sending a frame

Scenario file: one record per line, `<delay-ms> <hex bytes...>`, for example `20 12 80 D5`
waits 20 ms after the previous record, then sends 0x12 0x80 0xD5. Delays are decimal
(0..3600000), bytes one or two hex digits; a line with a delay alone is a plain wait; `#`
starts a comment; blank lines are ignored. Any byte values may be sent. An error in the file
is reported as one line naming the file and line, with exit status 2.

Exit status: 0 on a signal or hangup as above, 1 when the endpoint fails, 2 for a bad command
line or scenario file.
)";
}

// options is reset first, so on failure it may hold a partly filled result. A repeated value
// option keeps its last value: "--speed 2 --speed 3" gives 3.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    // The second field is true exactly for the options whose value is read below. The table is
    // static, so it is built only on the first call.
    static const std::vector<OptionRule> rules = {
        {"--help", false, 'h'},        {"--version", false, 0},
        {"--link", true, 0},           {"--device", true, 0},
        {"--baud", true, 0},           {"--scenario", true, 0},
        {"--start-now", false, 0},     {"--start-on-frame", false, 0},
        {"--start-after-ms", true, 0}, {"--speed", true, 0},
        {"--loop", false, 0},          {"--exit-on-hangup", false, 0},
        {"--verbose", false, 0},       {"--print-scenario", false, 0},
    };
    CommandLine line;
    // parseCommandLine fills line from the table. Its message gets the help hint appended here, so
    // each error stays on one line.
    if (!parseCommandLine(args, rules, line, error)) {
        error += " (see --help)";
        return false;
    }
    // No positional arguments are taken. Only the first one is named in the error.
    if (!line.operands.empty()) {
        error = "unexpected argument '" + line.operands.front() + "' (see --help)";
        return false;
    }
    // Both flags span the whole loop. --baud is checked against --device after the loop, so the
    // order in which the two are given does not matter.
    bool startGiven = false;
    bool baudGiven = false;
    for (const GivenOption& option : line.options) {
        const std::string& name = option.name;
        const std::string& value = option.value;
        // Any second start option fails, even a repeat of the same one: "--start-now --start-now"
        // is an error.
        auto startOnce = [&]() {
            if (startGiven) {
                error = "give only one of --start-now, --start-on-frame and --start-after-ms";
                return false;
            }
            startGiven = true;
            return true;
        };
        // Rejects an empty value such as "--link=". Otherwise it copies the value, so the last
        // occurrence wins.
        auto path = [&](std::string& target, const char* what) {
            if (value.empty()) {
                error = name + " needs " + what;
                return false;
            }
            target = value;
            return true;
        };

        if (name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--link") {
            if (!path(options.linkPath, "a path")) {
                return false;
            }
        } else if (name == "--device") {
            if (!path(options.devicePath, "a path")) {
                return false;
            }
        } else if (name == "--baud") {
            // Exact string comparison, so "038400" or "38400.0" are refused.
            if (value != "38400" && value != "9600") {
                error = "--baud must be 38400 or 9600, not '" + value + "'";
                return false;
            }
            options.baud = value == "9600" ? 9600 : 38400;
            baudGiven = true;
        } else if (name == "--scenario") {
            if (!path(options.scenarioPath, "a file")) {
                return false;
            }
        } else if (name == "--start-now") {
            if (!startOnce()) {
                return false;
            }
            options.startMode = StartMode::Now;
        } else if (name == "--start-on-frame") {
            if (!startOnce()) {
                return false;
            }
            options.startMode = StartMode::OnFrameOnly;
        } else if (name == "--start-after-ms") {
            if (!startOnce()) {
                return false;
            }
            // Uses the same bound as a scenario record's delay.
            if (!parseCount(value, kMaxRecordDelayMs, options.startAfterMs)) {
                error = "--start-after-ms needs a number of milliseconds (0.." +
                        std::to_string(kMaxRecordDelayMs) + "), not '" + value + "'";
                return false;
            }
            options.startMode = StartMode::AfterDelay;
        } else if (name == "--speed") {
            if (!parseSpeed(value, options.speed)) {
                error = "--speed needs a factor from 0.01 to 1000, not '" + value + "'";
                return false;
            }
        } else if (name == "--loop") {
            options.loop = true;
        } else if (name == "--exit-on-hangup") {
            options.exitOnHangup = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--print-scenario") {
            options.printScenario = true;
        }
    }
    // Checked only after all options are read, so either order of --link and --device is refused.
    if (!options.linkPath.empty() && !options.devicePath.empty()) {
        error = "--link makes a pty; it does not go with --device";
        return false;
    }
    // baudGiven, not options.baud, is tested, so an explicit "--baud 38400" without --device is
    // refused even though it equals the default.
    if (baudGiven && options.devicePath.empty()) {
        error = "--baud is for --device only";
        return false;
    }
    // --help and --version do not end parsing early: "--help --baud 9600" still fails.
    return true;
}

}  // namespace panelsim
