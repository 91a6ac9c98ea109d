// The production run's part of the command line.
#include "monitor/program/production_options.h"

#include "monitor/production/unit_serial.h"
#include "text/user_text.h"

namespace {

// The limit is counted in characters after UTF-8 repair, so a 128-character name in a script of
// multibyte letters still passes, though it takes more than 128 bytes.
constexpr std::size_t kNameLimit = 128;  // operator and station

}  // namespace

// Returns 1 when args[i] was taken, with i moved onto its value for options that have one; 0 when
// it is not a production option, so the caller can try others; -1 with error set. Options that
// take a value write through target, so one path reads, checks and stores all of them.
int takeProductionOption(const std::vector<std::string>& args, std::size_t& i,
                         ProductionOptions& options, std::string& error) {
    const std::string& arg = args[i];
    std::string* target = nullptr;
    // A plain flag: it returns before the value is looked up, so i stays where it is.
    if (arg == "--ask-unit") {
        options.askUnit = true;
        return 1;
    }
    if (arg == "--profile") {
        target = &options.profilePath;
    } else if (arg == "--unit") {
        target = &options.unit;
    } else if (arg == "--operator") {
        target = &options.operatorName;
    } else if (arg == "--station") {
        target = &options.station;
    } else if (arg == "--report-dir") {
        target = &options.reportFolder;
    } else if (arg == "--junit") {
        target = &options.junitPath;
    } else {
        return 0;
    }
    // An empty value counts as missing, because an empty field means "not given" in
    // checkProductionOptions.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value";
        return -1;
    }
    *target = args[++i];
    // The option name is put in front of checkUnitSerial's error, so the user sees which argument
    // was refused.
    if (target == &options.unit && !checkUnitSerial(*target, options.unit, error)) {
        error = "--unit: " + error;
        return -1;
    }
    if (target == &options.operatorName || target == &options.station) {
        // Stored as the UTF-8 typed (a byte that is not becomes U+FFFD); the limit counts what
        // a person sees, characters, not bytes.
        *target = validUtf8(*target);
        // Measured after validUtf8, so a replaced bad byte counts as one character.
        if (utf8Length(*target) > kNameLimit) {
            error = arg + " takes at most " + std::to_string(kNameLimit) + " characters";
            return -1;
        }
    }
    return 1;
}

// Runs after every argument was taken, because each rule involves several options. Only the first
// rule broken is reported. For example, --report-dir alone fails on the unit rule, because the
// folder's report names need a serial.
bool checkProductionOptions(const ProductionOptions& options, bool coverage,
                            const std::string& reportPath, std::string& error) {
    if (options.askUnit && !options.unit.empty()) {
        error = "give --unit SERIAL or --ask-unit, not both";
        return false;
    }
    if (!options.profilePath.empty() && !coverage) {
        error = "--profile only applies to --coverage";
        return false;
    }
    if (!options.reportFolder.empty() && options.unit.empty() && !options.askUnit) {
        error = "--report-dir names its reports by unit: add --unit SERIAL or --ask-unit";
        return false;
    }
    if (!options.reportFolder.empty() && !reportPath.empty()) {
        error = "give --report FILE or --report-dir DIR, not both";
        return false;
    }
    return true;
}
