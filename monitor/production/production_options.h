// The options of a production run: the expected panel profile, the unit and who tests it, the
// report folder and the JUnit file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/command_line.h"

struct ProductionOptions {
    std::string profilePath;   // --profile FILE
    std::string unit;          // --unit SERIAL (checked and trimmed)
    bool askUnit = false;      // --ask-unit: read the serial from standard input first
    std::string operatorName;  // --operator NAME
    std::string station;       // --station NAME
    std::string reportFolder;  // --report-dir DIR
    std::string junitPath;     // --junit FILE
    std::string resultsUrl;    // --results URL: the results store the run's record goes to
    std::string resultsSpool;  // --results-spool DIR: where it waits when the store cannot take it
};

// The options above, for the command line's table.
const std::vector<OptionRule>& productionOptionSpecs();

// Takes the option when it is one of those above: 1 taken, 0 not one of them, -1 an error (set).
int takeProductionOption(const GivenOption& option, ProductionOptions& options, std::string& error);

// The rules between them and the other options, after the whole line was read.
bool checkProductionOptions(const ProductionOptions& options, bool coverage,
                            const std::string& reportPath, std::string& error);
