// The production run's part of the command line.
#include "monitor/production/production_options.h"

#include "monitor/production/unit_serial.h"
#include "text/user_text.h"

namespace {

// The limit is counted in characters after UTF-8 repair: 128 two-byte characters (256 bytes) pass,
// while 129 ASCII characters do not.
constexpr std::size_t kNameLimit = 128;  // operator and station

}  // namespace

// The bool marks whether an option takes a value; only --ask-unit is a bare flag. The table is
// built once and then shared.
const std::vector<OptionRule>& productionOptionSpecs() {
    static const std::vector<OptionRule> rules = {
        {"--ask-unit", false, 0}, {"--profile", true, 0}, {"--unit", true, 0},
        {"--operator", true, 0},  {"--station", true, 0}, {"--report-dir", true, 0},
        {"--junit", true, 0},     {"--results", true, 0}, {"--results-spool", true, 0},
    };
    return rules;
}

int takeProductionOption(const GivenOption& option, ProductionOptions& options,
                         std::string& error) {
    const std::string& name = option.name;
    // target points at the field the value goes to, which lets the checks after the chain tell the
    // option apart by comparing addresses.
    std::string* target = nullptr;
    if (name == "--ask-unit") {
        options.askUnit = true;
        return 1;
    }
    if (name == "--profile") {
        target = &options.profilePath;
    } else if (name == "--unit") {
        target = &options.unit;
    } else if (name == "--operator") {
        target = &options.operatorName;
    } else if (name == "--station") {
        target = &options.station;
    } else if (name == "--report-dir") {
        target = &options.reportFolder;
    } else if (name == "--junit") {
        target = &options.junitPath;
    } else if (name == "--results") {
        target = &options.resultsUrl;
    } else if (name == "--results-spool") {
        target = &options.resultsSpool;
    } else {
        return 0;
    }
    // An empty value is an error for every option here that takes one.
    if (option.value.empty()) {
        error = "option '" + name + "' needs a value";
        return -1;
    }
    *target = option.value;
    // The raw value is stored first. checkUnitSerial then reads it and writes its result back into
    // options.unit, and a failing check's message gets the --unit prefix.
    if (target == &options.unit && !checkUnitSerial(*target, options.unit, error)) {
        error = "--unit: " + error;
        return -1;
    }
    if (target == &options.operatorName || target == &options.station) {
        // Stored as the UTF-8 typed (a byte that is not becomes U+FFFD); the limit counts what
        // a person sees, characters, not bytes.
        *target = validUtf8(*target);
        if (utf8Length(*target) > kNameLimit) {
            error = name + " takes at most " + std::to_string(kNameLimit) + " characters";
            return -1;
        }
    }
    return 1;
}

bool checkProductionOptions(const ProductionOptions& options, bool coverage,
                            const std::string& reportPath, std::string& error) {
    // The checks run in this order and the first broken rule is the one reported. For example,
    // --report-dir with --report but no unit reports the missing unit, not the clash.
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
#ifdef _WIN32
    // The results store's engines are not part of the Windows program: its reports reach the
    // store through a folder that zr8-results imports.
    if (!options.resultsUrl.empty()) {
        error =
            "--results is not available in the Windows program: write the reports with "
            "--report-dir and store them with zr8-results import";
        return false;
    }
#endif
    // On Windows, where --results is refused above, every --results-spool ends in an error, either
    // here or there.
    if (!options.resultsSpool.empty() && options.resultsUrl.empty()) {
        error = "--results-spool applies to --results";
        return false;
    }
    return true;
}
